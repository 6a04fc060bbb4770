#pragma once
// The pages of the sheet by id (each page's dialog template number) and the notices that the
// sheet hands a page with a service answer. The numbers are the console's own message numbers,
// kept so that logs and tests name them as the rest of the system does.

#include <cstdint>

namespace velmora::tessaly {

enum PageId : uint32_t {
  kSetupPage = 107,
  kIpDetectionPage = 130,
  kDdnsAccountsPage = 131,
  kConfigurationPage = 132,
  kNotificationPage = 133,
  kIcmpPingPage = 135,
  kCheckLinkPage = 136,
  kActivePage = 137,
  kStandbyPage = 138,
  kCheckFtpPage = 139,
  kCheckPop3Page = 140,
  kCheckImapPage = 141,
  kCheckSmtpPage = 142,
  // Not a tab: the keeper of the service's version values, named after the version dialog.
  kVersionKeeper = 109,
};

enum class PageMessage : uint16_t {
  kEntryAdded = 1234,
  kEntryDeleted = 1235,
  kEntryModified = 1236,
  kLastIp = 1239,
  kEntryStatus = 1240,
  kServiceProxy = 1241,
  kVersionCheckDays = 1242,
  kLogLimit = 1243,
  kLogSize = 1244,
  kLogText = 1245,
  kForcedUpdateDays = 1246,
  kEventMask = 1247,
  kRetryLimit = 1248,
  kPasswordChanged = 1254,
  kServiceVersion = 1259,
  kHaMode = 1260,
  kActiveLinkState = 1261,
  kStandbyListenState = 1262,
  kActiveSettings = 1263,
  kStandbySettings = 1264,
  kIflistActive = 1265,
  kIflistStandby = 1266,
  kIflistIpDetection = 1267,
  kTargetState = 1268,
  kServiceOsInfo = 1269,
};

}  // namespace velmora::tessaly
