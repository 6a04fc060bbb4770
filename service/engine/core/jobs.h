#pragma once
// Job records of the worker pools: copies of list entries for the check, detection and update
// pools, notification jobs and service tasks.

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

}  // namespace velmora::engine
