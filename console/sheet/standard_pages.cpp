/*
 * Fills the sheet with its thirteen tabs in a fixed order: the built pages and, between them,
 * placeholders for those still to come, each under its page id.
 */
#include "console/sheet/standard_pages.h"

#include <initializer_list>

#include "console/configuration/configuration_page.h"
#include "console/ha/active_page.h"
#include "console/ha/standby_page.h"
#include "console/ipdetection/ip_detection_page.h"
#include "console/setup/setup_page.h"
#include "console/sheet/console_sheet.h"
#include "console/sheet/placeholder_page.h"

namespace velmora::tessaly {

void AddStandardPages(ConsoleSheet& sheet, const std::string& settingsPath) {
  sheet.AddPage(new SetupPage(sheet, settingsPath), "Setup");
  sheet.AddPage(new IpDetectionPage(sheet), "IP Detection");
  struct Later {
    uint32_t id;
    const char* title;
  };
  // Adds one placeholder tab per entry, in list order, with the same title on the tab and in its
  // note.
  const auto addLater = [&sheet](std::initializer_list<Later> pages) {
    for (const Later& page : pages) sheet.AddPage(new PlaceholderPage(sheet, page.id, page.title), page.title);
  };
  addLater({{kDdnsAccountsPage, "DDNS Accounts"},
            {kIcmpPingPage, "ICMP Ping"},
            {kCheckLinkPage, "Check Link"},
            {kCheckFtpPage, "Check FTP"},
            {kCheckPop3Page, "Check POP3"},
            {kCheckImapPage, "Check IMAP"},
            {kCheckSmtpPage, "Check SMTP"}});
  // Tab order is call order, so Active and Standby come after the check placeholders and before
  // Notification.
  sheet.AddPage(new ActivePage(sheet), "Active");
  sheet.AddPage(new StandbyPage(sheet), "Standby");
  addLater({{kNotificationPage, "Notification"}});
  sheet.AddPage(new ConfigurationPage(sheet), "Configuration");
}

}  // namespace velmora::tessaly
