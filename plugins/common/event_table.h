#pragma once
// The event vocabulary shared by the service, the console and the plug-ins: forty rows of shown
// flag, group, 16-bit code and name. A code's high byte is the index of its byte in the event
// mask and its low byte the number of its bit.

#include <array>
#include <cstdint>
#include <string_view>

namespace velmora::plugins {

enum EventGroup : uint32_t {
  EVG_NONE = 0,
  EVG_VERSION = 1,
  EVG_IP_DETECTION = 2,
  EVG_DDNS = 3,
  EVG_FAILOVER = 4,
  EVG_ICMP = 5,
  EVG_HTTP = 6,
  EVG_FTP = 7,
  EVG_POP3 = 8,
  EVG_IMAP = 9,
  EVG_SMTP = 10,
};

enum EventCode : uint16_t {
  EVT_NO_ALERT = 0x000,
  EVT_UNKNOWN_ALERT = 0x001,
  EVT_NEW_VERSION_AVAILABLE = 0x002,
  EVT_NEW_IP_DETECTED = 0x100,
  EVT_IP_DETECTION_FAILED = 0x101,
  EVT_IP_DETECTION_OK = 0x102,
  EVT_IP_DETECTION_SWITCHED_TO_OK = 0x103,
  EVT_IP_DETECTION_SWITCHED_TO_FAILED = 0x104,
  EVT_DDNS_UPDATE_FAILED = 0x105,
  EVT_DDNS_UPDATE_OK = 0x106,
  EVT_DDNS_UPDATE_SWITCHED_TO_OK = 0x107,
  EVT_DDNS_UPDATE_SWITCHED_TO_FAILED = 0x200,
  EVT_FAILOVER_COMMAND_OK = 0x201,
  // Also raised by an active node for an address conflict (another machine announces the
  // production address the node holds and keeps), with the address and the claimer's physical
  // address as its two texts; a failed fail-over command carries none. The table has
  // no row for a conflict and gets none: its forty rows, their codes and the mask bits they
  // select are what the console, the notifiers and Conf.dat's event mask share. Of its rows this
  // is the one that says what the administrator must hear: the pair could not keep its
  // production address on one machine, and the administrator has to act.
  EVT_FAILOVER_COMMAND_FAILED = 0x202,
  EVT_FAILBACK_COMMAND_OK = 0x203,
  EVT_FAILBACK_COMMAND_FAILED = 0x204,
  EVT_ICMP_CHECK_FAILED = 0x300,
  EVT_ICMP_CHECK_OK = 0x301,
  EVT_ICMP_CHECK_SWITCHED_TO_OK = 0x302,
  EVT_ICMP_CHECK_SWITCHED_TO_FAILED = 0x303,
  EVT_HTTP_CHECK_FAILED = 0x304,
  EVT_HTTP_CHECK_OK = 0x305,
  EVT_HTTP_CHECK_SWITCHED_TO_OK = 0x306,
  EVT_HTTP_CHECK_SWITCHED_TO_FAILED = 0x307,
  EVT_FTP_CHECK_FAILED = 0x400,
  EVT_FTP_CHECK_OK = 0x401,
  EVT_FTP_CHECK_SWITCHED_TO_OK = 0x402,
  EVT_FTP_CHECK_SWITCHED_TO_FAILED = 0x403,
  EVT_POP3_CHECK_FAILED = 0x404,
  EVT_POP3_CHECK_OK = 0x405,
  EVT_POP3_CHECK_SWITCHED_TO_OK = 0x406,
  EVT_POP3_CHECK_SWITCHED_TO_FAILED = 0x407,
  EVT_IMAP_CHECK_FAILED = 0x500,
  EVT_IMAP_CHECK_OK = 0x501,
  EVT_IMAP_CHECK_SWITCHED_TO_OK = 0x502,
  EVT_IMAP_CHECK_SWITCHED_TO_FAILED = 0x503,
  EVT_SMTP_CHECK_FAILED = 0x504,
  EVT_SMTP_CHECK_OK = 0x505,
  EVT_SMTP_CHECK_SWITCHED_TO_OK = 0x506,
  EVT_SMTP_CHECK_SWITCHED_TO_FAILED = 0x507,
};

struct EventTableRow {
  uint8_t shown;  // 1: offered to the user; 0: never raised
  EventGroup group;
  uint16_t code;
  std::string_view name;
};

inline constexpr std::array<EventTableRow, 40> kEventTable = {{
    {0, EVG_NONE, EVT_NO_ALERT, "No alert"},
    {0, EVG_NONE, EVT_UNKNOWN_ALERT, "Unknown alert"},
    {1, EVG_VERSION, EVT_NEW_VERSION_AVAILABLE, "New version available"},
    {1, EVG_IP_DETECTION, EVT_NEW_IP_DETECTED, "New IP detected"},
    {1, EVG_IP_DETECTION, EVT_IP_DETECTION_FAILED, "IP detection failed"},
    {0, EVG_IP_DETECTION, EVT_IP_DETECTION_OK, "IP detection OK"},
    {0, EVG_IP_DETECTION, EVT_IP_DETECTION_SWITCHED_TO_OK, "IP detection switched to OK"},
    {0, EVG_IP_DETECTION, EVT_IP_DETECTION_SWITCHED_TO_FAILED, "IP detection switched to failed"},
    {1, EVG_DDNS, EVT_DDNS_UPDATE_FAILED, "DDNS update failed"},
    {1, EVG_DDNS, EVT_DDNS_UPDATE_OK, "DDNS update OK"},
    {1, EVG_DDNS, EVT_DDNS_UPDATE_SWITCHED_TO_OK, "DDNS update  switched to OK"},
    {1, EVG_DDNS, EVT_DDNS_UPDATE_SWITCHED_TO_FAILED, "DDNS update switched to failed"},
    {1, EVG_FAILOVER, EVT_FAILOVER_COMMAND_OK, "Failover command OK"},
    {1, EVG_FAILOVER, EVT_FAILOVER_COMMAND_FAILED, "Failover command failed"},
    {1, EVG_FAILOVER, EVT_FAILBACK_COMMAND_OK, "Failback command OK"},
    {1, EVG_FAILOVER, EVT_FAILBACK_COMMAND_FAILED, "Failback command failed"},
    {1, EVG_ICMP, EVT_ICMP_CHECK_FAILED, "ICMP check failed"},
    {1, EVG_ICMP, EVT_ICMP_CHECK_OK, "ICMP check OK"},
    {1, EVG_ICMP, EVT_ICMP_CHECK_SWITCHED_TO_OK, "ICMP check switched to OK"},
    {1, EVG_ICMP, EVT_ICMP_CHECK_SWITCHED_TO_FAILED, "ICMP check switched to failed"},
    {1, EVG_HTTP, EVT_HTTP_CHECK_FAILED, "HTTP check failed"},
    {1, EVG_HTTP, EVT_HTTP_CHECK_OK, "HTTP check OK"},
    {1, EVG_HTTP, EVT_HTTP_CHECK_SWITCHED_TO_OK, "HTTP check switched to OK"},
    {1, EVG_HTTP, EVT_HTTP_CHECK_SWITCHED_TO_FAILED, "HTTP check switched to failed"},
    {1, EVG_FTP, EVT_FTP_CHECK_FAILED, "FTP check failed"},
    {1, EVG_FTP, EVT_FTP_CHECK_OK, "FTP check OK"},
    {1, EVG_FTP, EVT_FTP_CHECK_SWITCHED_TO_OK, "FTP check switched to OK"},
    {1, EVG_FTP, EVT_FTP_CHECK_SWITCHED_TO_FAILED, "FTP check switched to failed"},
    {1, EVG_POP3, EVT_POP3_CHECK_FAILED, "POP3 check failed"},
    {1, EVG_POP3, EVT_POP3_CHECK_OK, "POP3 check OK"},
    {1, EVG_POP3, EVT_POP3_CHECK_SWITCHED_TO_OK, "POP3 check switched to OK"},
    {1, EVG_POP3, EVT_POP3_CHECK_SWITCHED_TO_FAILED, "POP3 check switched to failed"},
    {1, EVG_IMAP, EVT_IMAP_CHECK_FAILED, "IMAP check failed"},
    {1, EVG_IMAP, EVT_IMAP_CHECK_OK, "IMAP check OK"},
    {1, EVG_IMAP, EVT_IMAP_CHECK_SWITCHED_TO_OK, "IMAP check switched to OK"},
    {1, EVG_IMAP, EVT_IMAP_CHECK_SWITCHED_TO_FAILED, "IMAP check switched to failed"},
    {1, EVG_SMTP, EVT_SMTP_CHECK_FAILED, "SMTP check failed"},
    {1, EVG_SMTP, EVT_SMTP_CHECK_OK, "SMTP check OK"},
    {1, EVG_SMTP, EVT_SMTP_CHECK_SWITCHED_TO_OK, "SMTP check switched to OK"},
    {1, EVG_SMTP, EVT_SMTP_CHECK_SWITCHED_TO_FAILED, "SMTP check switched to failed"},
}};

// The name of the first row with that code; empty when no row has it.
std::string_view EventName(uint16_t code);

// The first row with that code whose shown flag is set; null when no shown row has it. This is
// the row that names an event to the administrator.
const EventTableRow* ShownEventRow(uint16_t code);

// Ten bytes: code c is enabled when bit (c & 0xFF) of byte (c >> 8) is set; a low byte above 7
// or a high byte of 10 or more is never enabled.
using EventMaskBytes = std::array<uint8_t, 10>;
bool IsEventEnabled(const EventMaskBytes& mask, uint16_t code);
void EnableEvent(EventMaskBytes& mask, uint16_t code, bool enabled);

}  // namespace velmora::plugins
