#pragma once
// Job records of the worker pools: copies of list entries for the check, detection and update
// pools, notification jobs, service tasks and high-availability commands.

#include <cstdint>
#include <optional>
#include <string>

#include "service/engine/lists/item_entry.h"
#include "service/engine/records/ddns_account.h"
#include "service/engine/records/greeting_check.h"
#include "service/engine/records/http_check.h"
#include "service/engine/records/icmp_check.h"
#include "service/engine/records/ip_detection_method.h"
#include "service/engine/records/notification_method.h"
#include "protocol/ha/ha_mode.h"
#include "protocol/wire/ha_link_codes.h"
#include "protocol/wire/protocol_message.h"

namespace velmora::engine {

using IcmpJob = ItemEntry<IcmpCheck>;
using HttpJob = ItemEntry<HttpCheck>;
using GreetingJob = ItemEntry<GreetingCheck>;
using DetectionJob = ItemEntry<IpDetectionMethod>;
using UpdateJob = ItemEntry<DdnsAccount>;
using NotifierEntry = ItemEntry<NotificationMethod>;

// The two texts that travel with an event: the item's name and the event's datum (for example
// the new address). Either may be empty.
struct NotifyDetail {
  std::string host;
  std::string data;
};

// A job of the notification pool: the event and the notification method to run it through.
struct NotificationJob {
  uint32_t group = 0;
  uint16_t code = 0;
  std::optional<NotifyDetail> detail;
  NotifierEntry method;
};

enum ServiceTaskType : uint32_t {
  TASK_VERSION_CHECK = 1,
  TASK_LOG_TRIM = 3,
  TASK_LOG_CLEAR = 4,
  TASK_OS_VERSION = 6,
};

// A job of the service-task pool: its type and the console session that asked for it (0 when the
// service queued it itself).
struct ServiceTask {
  uint32_t type = 0;
  uint32_t requester = 0;
};

enum HaCommandCode : uint32_t {
  HA_CMD_ATTACH = 1,
  HA_CMD_HEARTBEAT = 2,
  HA_CMD_CONNECT = 3,
  HA_CMD_DISCONNECT = 4,
  HA_CMD_REPORT_LINK = 5,
  HA_CMD_START_LISTEN = 6,
  HA_CMD_STOP_LISTEN = 7,
  HA_CMD_REPORT_LISTEN = 8,
  HA_CMD_TO_CONSOLES = 9,
  HA_CMD_SEND_LINK = 10,
  HA_CMD_SEND_SESSIONS = 11,
  HA_CMD_FAILBACK = 12,
  HA_CMD_REPORT_MODE = 13,
};

// A job of the high-availability link pool: the command, the standby session it names (0 = none
// or all) and, for the commands that send, the message (which the job owns).
struct HaCommand {
  uint32_t command = 0;
  uint32_t session = 0;
  wire::ProtocolMessage message;
};

// The standby link's message codes, by their plain names in the engine too.
using enum monitor::HaMessageCode;

// Link events the high-availability link raises towards the active side's handler.
enum HaLinkEvent : uint32_t {
  HA_EVT_MESSAGE = 1000,
  HA_EVT_RECONNECT = 1001,
  HA_EVT_DISCONNECTED = 1002,
};

using ha::HA_MODE_ACTIVE;
using ha::HA_MODE_OFFLINE;
using ha::HA_MODE_STANDALONE;
using ha::HA_MODE_STANDBY;
using ha::HA_MODE_TAKEN_OVER;
using ha::HaModeValue;

}  // namespace velmora::engine
