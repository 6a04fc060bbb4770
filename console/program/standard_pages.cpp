/*
 * Adds the console's pages to the sheet in tab order; each page is given the sheet. Only the Setup
 * page also gets the settings file path. The check tabs come from CheckKinds(), one page per
 * entry.
 */
#include "console/program/standard_pages.h"

#include "console/checks/check_page.h"
#include "console/configuration/configuration_page.h"
#include "console/ddns/ddns_accounts_page.h"
#include "console/ha/active_page.h"
#include "console/ha/standby_page.h"
#include "console/ipdetection/ip_detection_page.h"
#include "console/notification/notification_page.h"
#include "console/setup/setup_page.h"
#include "console/sheet/console_sheet.h"

namespace velmora::tessaly {

void AddStandardPages(ConsoleSheet& sheet, const std::string& settingsPath) {
  sheet.AddPage(new SetupPage(sheet, settingsPath), "Setup");
  sheet.AddPage(new IpDetectionPage(sheet), "IP Detection");
  sheet.AddPage(new DdnsAccountsPage(sheet), "DDNS Accounts");
  // Each check tab is titled with its kind's tabTitle, in the order CheckKinds() returns them.
  for (const CheckKind& kind : CheckKinds()) sheet.AddPage(new CheckPage(sheet, kind), kind.tabTitle);
  sheet.AddPage(new ActivePage(sheet), "Active");
  sheet.AddPage(new StandbyPage(sheet), "Standby");
  sheet.AddPage(new NotificationPage(sheet), "Notification");
  sheet.AddPage(new ConfigurationPage(sheet), "Configuration");
}

}  // namespace velmora::tessaly
