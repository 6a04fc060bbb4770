#pragma once
// The codes of the conversation between the console and the service. Requests are messages of
// kind MSG_KIND_DATA; answers are of that kind too unless noted as MSG_KIND_ANSWER. The codes 303
// and 307 mean one thing in kind 1 and another in kind 2; 31 and 43 name a request and its
// answer alike.

#include <array>
#include <cstdint>

#include "protocol/records/list_type.h"

namespace velmora::wire {

// The kind of a message.
enum MessageKind : uint16_t {
  MSG_KIND_ANSWER = 1,  // session answers of the service
  MSG_KIND_DATA = 2,    // requests, data and notifications; every message of the standby link
};

// Item list families: add, modify, delete, list and run one list's items.
inline constexpr uint16_t MSG_DDNS_ADD = 2;
inline constexpr uint16_t MSG_DDNS_MODIFY = 3;
inline constexpr uint16_t MSG_DDNS_DELETE = 4;
inline constexpr uint16_t MSG_DDNS_LIST = 5;
inline constexpr uint16_t MSG_DDNS_RUN = 21;
inline constexpr uint16_t MSG_IPDET_ADD = 8;
inline constexpr uint16_t MSG_IPDET_MODIFY = 9;
inline constexpr uint16_t MSG_IPDET_DELETE = 10;
inline constexpr uint16_t MSG_IPDET_LIST = 11;
inline constexpr uint16_t MSG_IPDET_RUN = 22;
inline constexpr uint16_t MSG_NOTIF_ADD = 36;
inline constexpr uint16_t MSG_NOTIF_MODIFY = 37;
inline constexpr uint16_t MSG_NOTIF_DELETE = 38;
inline constexpr uint16_t MSG_NOTIF_LIST = 39;
inline constexpr uint16_t MSG_ICMP_ADD = 48;
inline constexpr uint16_t MSG_ICMP_MODIFY = 49;
inline constexpr uint16_t MSG_ICMP_DELETE = 50;
inline constexpr uint16_t MSG_ICMP_LIST = 51;
inline constexpr uint16_t MSG_ICMP_RUN = 59;
inline constexpr uint16_t MSG_HTTP_ADD = 54;
inline constexpr uint16_t MSG_HTTP_MODIFY = 55;
inline constexpr uint16_t MSG_HTTP_DELETE = 56;
inline constexpr uint16_t MSG_HTTP_LIST = 57;
inline constexpr uint16_t MSG_HTTP_RUN = 60;
inline constexpr uint16_t MSG_FTP_ADD = 79;
inline constexpr uint16_t MSG_FTP_MODIFY = 80;
inline constexpr uint16_t MSG_FTP_DELETE = 81;
inline constexpr uint16_t MSG_FTP_LIST = 82;
inline constexpr uint16_t MSG_FTP_RUN = 84;
inline constexpr uint16_t MSG_POP3_ADD = 86;
inline constexpr uint16_t MSG_POP3_MODIFY = 87;
inline constexpr uint16_t MSG_POP3_DELETE = 88;
inline constexpr uint16_t MSG_POP3_LIST = 89;
inline constexpr uint16_t MSG_POP3_RUN = 91;
inline constexpr uint16_t MSG_IMAP_ADD = 93;
inline constexpr uint16_t MSG_IMAP_MODIFY = 94;
inline constexpr uint16_t MSG_IMAP_DELETE = 95;
inline constexpr uint16_t MSG_IMAP_LIST = 96;
inline constexpr uint16_t MSG_IMAP_RUN = 98;
inline constexpr uint16_t MSG_SMTP_ADD = 100;
inline constexpr uint16_t MSG_SMTP_MODIFY = 101;
inline constexpr uint16_t MSG_SMTP_DELETE = 102;
inline constexpr uint16_t MSG_SMTP_LIST = 103;
inline constexpr uint16_t MSG_SMTP_RUN = 105;

// The run code of a list that has no run request.
inline constexpr uint16_t MSG_NO_RUN = 0;

// One list family: the list it addresses and its five codes.
struct ListFamily {
  records::ListType listType;
  uint16_t add;
  uint16_t modify;
  uint16_t remove;
  uint16_t list;
  uint16_t run;
};

inline constexpr std::array<ListFamily, 9> kListFamilies = {{
    {records::ListType::kDdns, MSG_DDNS_ADD, MSG_DDNS_MODIFY, MSG_DDNS_DELETE, MSG_DDNS_LIST, MSG_DDNS_RUN},
    {records::ListType::kIpDetection, MSG_IPDET_ADD, MSG_IPDET_MODIFY, MSG_IPDET_DELETE, MSG_IPDET_LIST, MSG_IPDET_RUN},
    {records::ListType::kNotification, MSG_NOTIF_ADD, MSG_NOTIF_MODIFY, MSG_NOTIF_DELETE, MSG_NOTIF_LIST, MSG_NO_RUN},
    {records::ListType::kIcmp, MSG_ICMP_ADD, MSG_ICMP_MODIFY, MSG_ICMP_DELETE, MSG_ICMP_LIST, MSG_ICMP_RUN},
    {records::ListType::kHttp, MSG_HTTP_ADD, MSG_HTTP_MODIFY, MSG_HTTP_DELETE, MSG_HTTP_LIST, MSG_HTTP_RUN},
    {records::ListType::kFtp, MSG_FTP_ADD, MSG_FTP_MODIFY, MSG_FTP_DELETE, MSG_FTP_LIST, MSG_FTP_RUN},
    {records::ListType::kPop3, MSG_POP3_ADD, MSG_POP3_MODIFY, MSG_POP3_DELETE, MSG_POP3_LIST, MSG_POP3_RUN},
    {records::ListType::kImap, MSG_IMAP_ADD, MSG_IMAP_MODIFY, MSG_IMAP_DELETE, MSG_IMAP_LIST, MSG_IMAP_RUN},
    {records::ListType::kSmtp, MSG_SMTP_ADD, MSG_SMTP_MODIFY, MSG_SMTP_DELETE, MSG_SMTP_LIST, MSG_SMTP_RUN},
}};

// Other requests.
inline constexpr uint16_t MSG_GET_LAST_IPS = 13;
inline constexpr uint16_t MSG_GET_LOG_LIMIT = 14;
inline constexpr uint16_t MSG_SET_LOG_LIMIT = 15;
inline constexpr uint16_t MSG_TRIM_LOG = 16;
inline constexpr uint16_t MSG_GET_LOG = 17;
inline constexpr uint16_t MSG_CLEAR_LOG = 18;
inline constexpr uint16_t MSG_LOGIN = 19;
inline constexpr uint16_t MSG_CHANGE_PASSWORD = 20;
inline constexpr uint16_t MSG_SET_PROXY = 23;
inline constexpr uint16_t MSG_GET_PROXY = 24;
inline constexpr uint16_t MSG_GET_VERSION = 25;
inline constexpr uint16_t MSG_GET_VERSION_CHECK_DAYS = 26;
inline constexpr uint16_t MSG_SET_VERSION_CHECK_DAYS = 27;
inline constexpr uint16_t MSG_CHECK_VERSION = 28;
inline constexpr uint16_t MSG_SET_EVENT_MASK = 30;
inline constexpr uint16_t MSG_EVENT_MASK = 31;  // the request and its answer
inline constexpr uint16_t MSG_SET_FORCED_UPDATE_DAYS = 42;
inline constexpr uint16_t MSG_FORCED_UPDATE_DAYS = 43;  // the request and its answer
inline constexpr uint16_t MSG_DDNS_RUN_ALL = 44;
inline constexpr uint16_t MSG_SET_RETRY_LIMIT = 45;
inline constexpr uint16_t MSG_GET_RETRY_LIMIT = 46;
inline constexpr uint16_t MSG_GET_HA_MODE = 61;
inline constexpr uint16_t MSG_SET_HA_MODE = 62;
inline constexpr uint16_t MSG_SET_STANDBY = 63;
inline constexpr uint16_t MSG_SET_ACTIVE = 64;
inline constexpr uint16_t MSG_GET_STANDBY = 65;
inline constexpr uint16_t MSG_GET_ACTIVE = 66;
inline constexpr uint16_t MSG_ACTIVE_LINK = 67;
inline constexpr uint16_t MSG_GET_ACTIVE_LINK = 68;
inline constexpr uint16_t MSG_STANDBY_LISTEN = 69;
inline constexpr uint16_t MSG_GET_STANDBY_LISTEN = 70;
inline constexpr uint16_t MSG_GET_IFLIST_ACTIVE = 71;
inline constexpr uint16_t MSG_GET_IFLIST_STANDBY = 72;
inline constexpr uint16_t MSG_GET_IFLIST = 73;
inline constexpr uint16_t MSG_FAILBACK = 74;
inline constexpr uint16_t MSG_FAILOVER = 75;
inline constexpr uint16_t MSG_GET_TARGET_STATE = 76;
inline constexpr uint16_t MSG_GET_OS_VERSION = 77;

// The force u32 of MSG_SET_HA_MODE; any other value changes nothing.
enum HaModeForce : uint32_t {
  kSetModeUnlessFailedOver = 0,  // refused while the node is offline or taken over
  kForceMode = 1,                // leaves a failed-over mode first
};

// Answers and notifications.
inline constexpr uint16_t MSG_PASSWORD_CHANGED = 41;
inline constexpr uint16_t MSG_LOG_TEXT = 300;
inline constexpr uint16_t MSG_LOG_LIMIT = 301;
inline constexpr uint16_t MSG_LOG_SIZE = 302;
inline constexpr uint16_t MSG_LAST_IP = 303;          // kind 2
inline constexpr uint16_t MSG_LOG_UNAVAILABLE = 303;  // kind 1
inline constexpr uint16_t MSG_DDNS_STATUS = 304;
inline constexpr uint16_t MSG_PROXY = 305;
inline constexpr uint16_t MSG_LOGIN_OK = 306;      // kind 1
inline constexpr uint16_t MSG_LOGIN_FAILED = 307;  // kind 1
inline constexpr uint16_t MSG_VERSION = 307;       // kind 2
inline constexpr uint16_t MSG_VERSION_CHECK_DAYS = 308;
inline constexpr uint16_t MSG_VERSION_CURRENT = 309;  // kind 1
inline constexpr uint16_t MSG_VERSION_NEWER = 310;    // kind 1
// A version check the service could not make: no version server is configured, or the server
// could not be asked or gave no version.
inline constexpr uint16_t MSG_VERSION_NOT_CONFIGURED = 311;  // kind 1
inline constexpr uint16_t MSG_VERSION_CHECK_FAILED = 312;    // kind 1
// A change the service could not write to its disk, so did not make (change_not_saved.h).
inline constexpr uint16_t MSG_CHANGE_NOT_SAVED = 313;  // kind 1
inline constexpr uint16_t MSG_RETRY_LIMIT = 314;
inline constexpr uint16_t MSG_ICMP_STATUS = 315;
inline constexpr uint16_t MSG_HTTP_STATUS = 316;
inline constexpr uint16_t MSG_HA_MODE = 325;
inline constexpr uint16_t MSG_ACTIVE_SETTINGS = 326;
inline constexpr uint16_t MSG_STANDBY_SETTINGS = 327;
inline constexpr uint16_t MSG_ACTIVE_LINK_STATE = 328;
inline constexpr uint16_t MSG_STANDBY_LISTEN_STATE = 329;
inline constexpr uint16_t MSG_TARGET_STATE = 330;
inline constexpr uint16_t MSG_IFLIST_ACTIVE = 331;
inline constexpr uint16_t MSG_IFLIST_STANDBY = 332;
inline constexpr uint16_t MSG_IFLIST = 333;
inline constexpr uint16_t MSG_OS_VERSION = 334;
inline constexpr uint16_t MSG_FTP_STATUS = 335;
inline constexpr uint16_t MSG_POP3_STATUS = 336;
inline constexpr uint16_t MSG_IMAP_STATUS = 337;
inline constexpr uint16_t MSG_SMTP_STATUS = 338;

}  // namespace velmora::wire
