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

// The link to the standby and the standby server: neither runs without a configured pair. A
// command (u32 1 start, 0 stop) or a report request tells every console that it is down; any
// other command value changes nothing.
struct DownState {
  uint16_t request;
  uint16_t answer;
  bool isCommand;
};

constexpr DownState kDownStates[] = {
    {MSG_ACTIVE_LINK, MSG_ACTIVE_LINK_STATE, true},
    {MSG_GET_ACTIVE_LINK, MSG_ACTIVE_LINK_STATE, false},
    {MSG_STANDBY_LISTEN, MSG_STANDBY_LISTEN_STATE, true},
    {MSG_GET_STANDBY_LISTEN, MSG_STANDBY_LISTEN_STATE, false},
};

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
  for (const DownState& d : kDownStates) {
    dispatcher.Register(d.request, [d](ConsoleRequest& r) {
      if (d.isCommand) {
        const auto value = ReadU32Data(r.message);
        if (!value || *value > 1) return;
      }
      r.consoles.SendToAll(MSG_KIND_DATA, d.answer, U32Data(0));
    });
  }
  dispatcher.Register(MSG_GET_TARGET_STATE, GetTargetState);
}

}  // namespace velmora::link
