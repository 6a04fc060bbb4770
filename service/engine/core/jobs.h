#pragma once
// Job records of the service-task and high-availability pools.

#include <cstdint>

namespace velmora::engine {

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

// A job of the high-availability link pool.
struct HaCommand {
  uint32_t command = 0;
  uint32_t session = 0;
};

}  // namespace velmora::engine
