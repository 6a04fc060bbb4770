#include "console/sheet/standard_pages.h"

#include "console/configuration/configuration_page.h"
#include "console/ipdetection/ip_detection_page.h"
#include "console/setup/setup_page.h"
#include "console/sheet/console_sheet.h"
#include "console/sheet/placeholder_page.h"

namespace velmora::tessaly {

void AddStandardPages(ConsoleSheet& sheet, const std::string& settingsPath) {
  sheet.AddPage(new SetupPage(sheet, settingsPath), "Setup");
  sheet.AddPage(new IpDetectionPage(sheet), "IP Detection");
  const struct {
    uint32_t id;
    const char* title;
  } kLater[] = {{kDdnsAccountsPage, "DDNS Accounts"}, {kIcmpPingPage, "ICMP Ping"},   {kCheckLinkPage, "Check Link"},
                {kCheckFtpPage, "Check FTP"},         {kCheckPop3Page, "Check POP3"}, {kCheckImapPage, "Check IMAP"},
                {kCheckSmtpPage, "Check SMTP"},       {kActivePage, "Active"},        {kStandbyPage, "Standby"},
                {kNotificationPage, "Notification"}};
  for (const auto& page : kLater) sheet.AddPage(new PlaceholderPage(sheet, page.id, page.title), page.title);
  sheet.AddPage(new ConfigurationPage(sheet), "Configuration");
}

}  // namespace velmora::tessaly
