// The high-availability mode, and the answers of a service that has no high-availability pair
// configured: records at their defaults, no link to a standby, no standby server, no monitored
// server. The high-availability records and link replace the latter handlers with their own.
#include "platform/persist/le_writer.h"
#include "service/link/console/console_requests.h"
#include "service/link/wire/message_codes.h"
#include "service/link/wire/message_data.h"

namespace velmora::link {

namespace {

constexpr uint32_t kDefaultStandbyPort = 42556;

// Modes 3 and 4: an active node that was taken over, a standby that took over. A plain change
// is refused in them; only a forced one leaves them.
bool IsTakeoverMode(uint32_t mode) { return mode == 3 || mode == 4; }

void GetHaMode(ConsoleRequest& r) {
  r.Reply(MSG_KIND_DATA, MSG_HA_MODE, U32Data(r.engine.Context().settings.GetHaMode()));
}

// u32 mode, u32 force. Force 1 always sets the mode; force 0 sets it unless the node is in a
// take-over mode; anything else (and a payload shorter than eight bytes) changes nothing. The
// answer is the request itself with the mode now in force.
void SetHaMode(ConsoleRequest& r) {
  auto& settings = r.engine.Context().settings;
  auto reader = DataReader(r.message);
  uint32_t mode = 0;
  uint32_t force = 0;
  if (reader.ReadU32(mode) && reader.ReadU32(force)) {
    if (force == 1 || (force == 0 && !IsTakeoverMode(settings.GetHaMode()))) settings.SetHaMode(mode);
  }
  ProtocolMessage answer = r.message;
  answer.SetCode(MSG_HA_MODE);
  answer.SetData(U32Data(settings.GetHaMode()));
  r.Reply(std::move(answer));
}

std::vector<uint8_t> DefaultStandbyRecord() {
  persist::LeWriter w;
  w.WriteU32(1);  // version
  w.WriteU8(0);   // listen at start-up
  w.WriteU8(0);   // update all DNS after fail-over
  w.WriteU8(0);   // reserved
  w.WriteU32(kDefaultStandbyPort);
  w.WriteU32(0);  // every address
  w.WriteFixedText("", 64);  // interface
  w.WriteI32(0);  // no monitored server
  return w.Take();
}

std::vector<uint8_t> DefaultActiveRecord() {
  persist::LeWriter w;
  w.WriteU32(1);  // version
  w.WriteU32(kDefaultStandbyPort);
  w.WriteU32(0);  // standby address
  w.WriteU8(0);   // shut down at fail-over
  w.WriteU8(0);   // reserved
  w.WriteU8(0);   // connect at start-up
  w.WriteU8(0);   // use the computer name as ID
  w.WriteFixedText("", 128);  // computer ID
  w.WriteFixedText("", 64);   // interface
  return w.Take();
}

// Connect (1) or disconnect (0) the link to the standby: without a standby configured the link
// stays down, which every console is told.
void ActiveLink(ConsoleRequest& r) {
  const auto value = ReadU32Data(r.message);
  if (!value || *value > 1) return;
  r.consoles.SendToAll(MSG_KIND_DATA, MSG_ACTIVE_LINK_STATE, U32Data(0));
}

void GetActiveLink(ConsoleRequest& r) {
  r.consoles.SendToAll(MSG_KIND_DATA, MSG_ACTIVE_LINK_STATE, U32Data(0));
}

void StandbyListen(ConsoleRequest& r) {
  const auto value = ReadU32Data(r.message);
  if (!value || *value > 1) return;
  r.consoles.SendToAll(MSG_KIND_DATA, MSG_STANDBY_LISTEN_STATE, U32Data(0));
}

void GetStandbyListen(ConsoleRequest& r) {
  r.consoles.SendToAll(MSG_KIND_DATA, MSG_STANDBY_LISTEN_STATE, U32Data(0));
}

// A zero-terminated server name; no monitored server is connected.
void GetTargetState(ConsoleRequest& r) {
  if (!r.message.HasData()) return;
  const std::string name = ZeroTerminatedDataText(r.message);
  persist::LeWriter w;
  w.WriteU8(0);
  w.WriteU32(static_cast<uint32_t>(name.size()));
  w.WriteRaw(name.data(), name.size());
  r.consoles.SendToAll(MSG_KIND_DATA, MSG_TARGET_STATE, w.Take());
}

}  // namespace

void RegisterHaRequests(ConsoleDispatcher& dispatcher) {
  dispatcher.Register(MSG_GET_HA_MODE, GetHaMode);
  dispatcher.Register(MSG_SET_HA_MODE, SetHaMode);
  dispatcher.Register(MSG_GET_STANDBY, [](ConsoleRequest& r) {
    r.Reply(MSG_KIND_DATA, MSG_STANDBY_SETTINGS, DefaultStandbyRecord());
  });
  dispatcher.Register(MSG_GET_ACTIVE, [](ConsoleRequest& r) {
    r.Reply(MSG_KIND_DATA, MSG_ACTIVE_SETTINGS, DefaultActiveRecord());
  });
  dispatcher.Register(MSG_ACTIVE_LINK, ActiveLink);
  dispatcher.Register(MSG_GET_ACTIVE_LINK, GetActiveLink);
  dispatcher.Register(MSG_STANDBY_LISTEN, StandbyListen);
  dispatcher.Register(MSG_GET_STANDBY_LISTEN, GetStandbyListen);
  dispatcher.Register(MSG_GET_TARGET_STATE, GetTargetState);
}

}  // namespace velmora::link
