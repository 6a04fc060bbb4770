#pragma once
// The jobs of the high-availability link pool: what the pair's role, the console and the timers
// ask of the one thread that owns the link to the standby and every send to the standby's
// sessions; and the events that thread hands back to the active side.

#include <chrono>
#include <cstdint>

#include "protocol/ha/ha_mode.h"
#include "protocol/wire/protocol_message.h"
#include "service/monitor/pair/standby_link_codes.h"

namespace velmora::pair {

// How often the service's heartbeat tick queues HA_CMD_HEARTBEAT.
inline constexpr std::chrono::milliseconds kHeartbeatPeriod{30000};
// How long the standby waits for the active's answer to a release request before it takes the
// server over anyway.
inline constexpr std::chrono::milliseconds kPendingFailoverTimeout{3000};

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
  // Ends the named standby session: its active did not answer, and the standby took over.
  HA_CMD_CLOSE_SESSION = 14,
};

// Why an active node leaves its production role (PairRole::LeaveProductionRole). The first four
// hand production to the standby; the others take the node out by the administrator's hand.
enum class LeaveCause : uint32_t {
  kStandbyRequest,   // the standby asked for the release (HA_FAILOVER_REQUEST)
  kForcedShutdown,   // the standby had this machine shut down (HA_FORCE_SHUTDOWN)
  kStandbyTookOver,  // the standby greeted the link with "taken over" (HA_INIT_TAKEN_OVER)
  kVerifiedClaim,    // while the link was down, another machine answered for the address
  kModeChange,       // a mode in which the node is no active node
  kDisconnect,       // the link to the standby was ended on purpose (console, start-up, a greeting refused)
  kServiceStop,
};

// A job of the high-availability link pool: the command, the standby session it names (0 = none
// or all), for the commands that send, the message (which the job owns), and for HA_CMD_DISCONNECT
// why the link ends.
struct HaCommand {
  uint32_t command = 0;
  uint32_t session = 0;
  wire::ProtocolMessage message;
  LeaveCause cause = LeaveCause::kDisconnect;
};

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

}  // namespace velmora::pair
