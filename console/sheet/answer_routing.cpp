/*
 * Builds one table that says which notice each answer code becomes and which pages get it, and
 * looks codes up in that table. BuildRoutes fills it in this order: each list family's add, modify
 * and remove codes, then the list status codes, then the single-setting codes. Routes builds it
 * once, on first use, and AnswerRoutes and FindAnswerRoute both read that same table.
 */
#include "console/sheet/answer_routing.h"

#include <vector>

#include "protocol/wire/message_codes.h"

namespace velmora::tessaly {

namespace {

using namespace wire;

// A route to one page. The other three page slots stay 0, and a pageCount of 1 means Pages()
// yields only the first slot.
AnswerRoute One(uint16_t code, PageMessage message, uint32_t page) {
  return {code, message, {page, 0, 0, 0}, 1};
}

// The item lists in family order (DDNS, IP detection, notification, then the six checks), each
// with the page that shows it.
constexpr std::array<uint32_t, 9> kListPages = {kDdnsAccountsPage, kIpDetectionPage, kNotificationPage,
                                                kIcmpPingPage,     kCheckLinkPage,   kCheckFtpPage,
                                                kCheckPop3Page,    kCheckImapPage,   kCheckSmtpPage};

std::vector<AnswerRoute> BuildRoutes() {
  std::vector<AnswerRoute> routes;
  // Index i of kListFamilies and index i of kListPages must name the same family, so the two
  // arrays have to keep the same order.
  for (size_t i = 0; i < kListFamilies.size(); ++i) {
    routes.push_back(One(kListFamilies[i].add, PageMessage::kEntryAdded, kListPages[i]));
    routes.push_back(One(kListFamilies[i].modify, PageMessage::kEntryModified, kListPages[i]));
    routes.push_back(One(kListFamilies[i].remove, PageMessage::kEntryDeleted, kListPages[i]));
  }
  // Only these seven lists have status codes here; the IP detection and notification lists have
  // none.
  const std::pair<uint16_t, uint32_t> statuses[] = {
      {MSG_DDNS_STATUS, kDdnsAccountsPage}, {MSG_ICMP_STATUS, kIcmpPingPage},
      {MSG_HTTP_STATUS, kCheckLinkPage},    {MSG_FTP_STATUS, kCheckFtpPage},
      {MSG_POP3_STATUS, kCheckPop3Page},    {MSG_IMAP_STATUS, kCheckImapPage},
      {MSG_SMTP_STATUS, kCheckSmtpPage}};
  for (const auto& [code, page] : statuses) routes.push_back(One(code, PageMessage::kEntryStatus, page));

  routes.push_back(One(MSG_LAST_IP, PageMessage::kLastIp, kIpDetectionPage));
  routes.push_back(One(MSG_IFLIST, PageMessage::kIflistIpDetection, kIpDetectionPage));
  routes.push_back(One(MSG_EVENT_MASK, PageMessage::kEventMask, kNotificationPage));
  routes.push_back(One(MSG_PASSWORD_CHANGED, PageMessage::kPasswordChanged, kSetupPage));
  routes.push_back(One(MSG_LOG_TEXT, PageMessage::kLogText, kConfigurationPage));
  routes.push_back(One(MSG_LOG_LIMIT, PageMessage::kLogLimit, kConfigurationPage));
  routes.push_back(One(MSG_LOG_SIZE, PageMessage::kLogSize, kConfigurationPage));
  routes.push_back(One(MSG_PROXY, PageMessage::kServiceProxy, kConfigurationPage));
  routes.push_back(One(MSG_VERSION_CHECK_DAYS, PageMessage::kVersionCheckDays, kConfigurationPage));
  routes.push_back(One(MSG_FORCED_UPDATE_DAYS, PageMessage::kForcedUpdateDays, kConfigurationPage));
  routes.push_back(One(MSG_RETRY_LIMIT, PageMessage::kRetryLimit, kConfigurationPage));
  // The mode goes to four pages, in the order listed, so this route is written out in full with a
  // count of 4 instead of using One.
  routes.push_back({MSG_HA_MODE,
                    PageMessage::kHaMode,
                    {kConfigurationPage, kActivePage, kStandbyPage, kDdnsAccountsPage},
                    4});
  routes.push_back(One(MSG_ACTIVE_SETTINGS, PageMessage::kActiveSettings, kActivePage));
  routes.push_back(One(MSG_ACTIVE_LINK_STATE, PageMessage::kActiveLinkState, kActivePage));
  routes.push_back(One(MSG_IFLIST_ACTIVE, PageMessage::kIflistActive, kActivePage));
  routes.push_back(One(MSG_STANDBY_SETTINGS, PageMessage::kStandbySettings, kStandbyPage));
  routes.push_back(One(MSG_STANDBY_LISTEN_STATE, PageMessage::kStandbyListenState, kStandbyPage));
  routes.push_back(One(MSG_TARGET_STATE, PageMessage::kTargetState, kStandbyPage));
  routes.push_back(One(MSG_IFLIST_STANDBY, PageMessage::kIflistStandby, kStandbyPage));
  routes.push_back(One(MSG_VERSION, PageMessage::kServiceVersion, kVersionKeeper));
  routes.push_back(One(MSG_OS_VERSION, PageMessage::kServiceOsInfo, kVersionKeeper));
  return routes;
}

const std::vector<AnswerRoute>& Routes() {
  // A function-local static, built on the first call. Later calls get the same vector, so the
  // spans and pointers handed out stay valid until the program exits.
  static const std::vector<AnswerRoute> routes = BuildRoutes();
  return routes;
}

}  // namespace

std::span<const AnswerRoute> AnswerRoutes() { return Routes(); }

// Linear scan from the front, so if a code appears twice, its first route is returned.
const AnswerRoute* FindAnswerRoute(uint16_t code) {
  for (const AnswerRoute& route : Routes()) {
    if (route.code == code) return &route;
  }
  return nullptr;
}

}  // namespace velmora::tessaly
