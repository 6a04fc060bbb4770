// The high-availability requests of the console: the mode, the two records, the link to the
// standby, the standby server, fail-over and fail-back, and a monitored server's state.
#include <optional>
#include <string>

#include "plugins/common/value_ranges.h"
#include "protocol/ha/ha_notices.h"
#include "protocol/ha/ha_records.h"
#include "service/link/console/console_requests.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/change_not_saved.h"
#include "protocol/wire/message_data.h"

namespace velmora::link {

namespace {

// u32 mode, u32 force; the answer is the request itself with the mode now in force, also when
// the payload is short. A mode that could not be written is answered with why.
void SetHaMode(ConsoleRequest& r) {
  auto reader = wire::DataReader(r.message);
  uint32_t mode = 0;
  uint32_t force = 0;
  uint32_t inForce = r.pair.Mode();
  if (reader.ReadU32(mode) && reader.ReadU32(force)) {
    std::string error;
    const auto changed = r.pair.ChangeHaMode(mode, force, &error);
    if (!changed) {
      r.Reply(wire::ChangeNotSavedAnswer(r.message.Code(), error));
      return;
    }
    inForce = *changed;
  }
  wire::ProtocolMessage answer = r.message;
  answer.SetCode(wire::MSG_HA_MODE);
  answer.SetData(ha::WriteHaModeNotice(inForce));
  r.Reply(std::move(answer));
}

// A record from the console replaces the service's once it is stored; the answer is the request
// with the stored record over its data. A record whose file could not be written is answered
// with why; one whose port is no port (the standby would listen, the active connect, on another)
// is not answered.
void SetRecord(ConsoleRequest& r, uint16_t answerCode, bool standby) {
  if (!r.message.HasData()) return;
  const uint32_t port =
      standby ? ha::ReadStandby(r.message.Data()).port : ha::ReadActive(r.message.Data()).standbyPort;
  if (!plugins::kPortRange.Holds(port)) {
    r.engine.Context().log.Write(std::string("The console's ") + (standby ? "standby" : "active") +
                                 " settings were refused: the port " + std::to_string(port) +
                                 " is not one from 1 to 65535");
    return;
  }
  std::string error;
  const auto stored = standby ? r.pair.SetStandbyData(r.message.Data(), &error)
                              : r.pair.SetActiveData(r.message.Data(), &error);
  if (!stored) {
    r.Reply(wire::ChangeNotSavedAnswer(r.message.Code(), error));
    return;
  }
  wire::ProtocolMessage answer = wire::OverwriteDataFromStart(r.message, *stored);
  answer.SetCode(answerCode);
  r.Reply(std::move(answer));
}

// The u32 of a request that switches something on or off: true for `on`, false for `off`;
// nothing without a u32 or with another value.
std::optional<bool> SwitchOf(const ConsoleRequest& r, uint32_t on, uint32_t off) {
  const auto value = wire::ReadU32Data(r.message);
  if (!value || (*value != on && *value != off)) return std::nullopt;
  return *value == on;
}

using LinkCommand = pair::PairRole::LinkCommand;
using ListenCommand = pair::PairRole::ListenCommand;

}  // namespace

void RegisterHaRequests(ConsoleDispatcher& dispatcher) {
  dispatcher.Register(wire::MSG_GET_HA_MODE, [](ConsoleRequest& r) {
    r.Reply(wire::MSG_KIND_DATA, wire::MSG_HA_MODE, ha::WriteHaModeNotice(r.pair.Mode()));
  });
  dispatcher.Register(wire::MSG_SET_HA_MODE, SetHaMode);
  dispatcher.Register(wire::MSG_SET_STANDBY, [](ConsoleRequest& r) { SetRecord(r, wire::MSG_STANDBY_SETTINGS, true); });
  dispatcher.Register(wire::MSG_SET_ACTIVE, [](ConsoleRequest& r) { SetRecord(r, wire::MSG_ACTIVE_SETTINGS, false); });
  dispatcher.Register(wire::MSG_GET_STANDBY, [](ConsoleRequest& r) {
    r.Reply(wire::MSG_KIND_DATA, wire::MSG_STANDBY_SETTINGS, r.pair.GetStandbyText());
  });
  dispatcher.Register(wire::MSG_GET_ACTIVE, [](ConsoleRequest& r) {
    r.Reply(wire::MSG_KIND_DATA, wire::MSG_ACTIVE_SETTINGS, r.pair.GetActiveText());
  });
  dispatcher.Register(wire::MSG_ACTIVE_LINK, [](ConsoleRequest& r) {
    if (const auto up = SwitchOf(r, ha::HA_LINK_UP, ha::HA_LINK_DOWN)) {
      r.pair.ActiveLinkCommand(*up ? LinkCommand::kConnect : LinkCommand::kGoodbye);
    }
  });
  dispatcher.Register(wire::MSG_GET_ACTIVE_LINK,
                      [](ConsoleRequest& r) { r.pair.ActiveLinkCommand(LinkCommand::kReport); });
  dispatcher.Register(wire::MSG_STANDBY_LISTEN, [](ConsoleRequest& r) {
    if (const auto listen = SwitchOf(r, ha::HA_LISTENING, ha::HA_NOT_LISTENING)) {
      r.pair.StandbyListenCommand(*listen ? ListenCommand::kStart : ListenCommand::kStop);
    }
  });
  dispatcher.Register(wire::MSG_GET_STANDBY_LISTEN,
                      [](ConsoleRequest& r) { r.pair.StandbyListenCommand(ListenCommand::kReport); });
  dispatcher.Register(wire::MSG_FAILBACK,
                      [](ConsoleRequest& r) { r.pair.ActiveLinkCommand(LinkCommand::kAskFailback); });
  dispatcher.Register(wire::MSG_FAILOVER, [](ConsoleRequest& r) {
    if (r.message.HasData()) r.pair.RequestFailoverByName(wire::ZeroTerminatedDataText(r.message));
  });
  dispatcher.Register(wire::MSG_GET_TARGET_STATE, [](ConsoleRequest& r) {
    if (r.message.HasData()) r.pair.ReportServerState(wire::ZeroTerminatedDataText(r.message));
  });
}

}  // namespace velmora::link
