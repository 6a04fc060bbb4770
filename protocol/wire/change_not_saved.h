#pragma once
// The answer to a change the service could not write to its disk: kind 1 MSG_CHANGE_NOT_SAVED,
// whose data is the u32 code of the request it answers, then the reason as text and a zero byte.
// The change was taken back, so the service holds what its files hold. The changes it answers are
// the stored ones: the adds, modifies and deletes of the item lists, the standby and active
// records, the console password, and the settings held in Conf.dat (the log size limit, the
// version-check and forced-update days, the retry limit, the proxy, the event mask and the
// high-availability mode).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/wire/protocol_message.h"

namespace velmora::wire {

// The longest reason sent; a longer one is cut there.
inline constexpr size_t kMaxChangeNotSavedReason = 512;

struct ChangeNotSaved {
  uint16_t request = 0;
  std::string reason;
};

// True for a request whose change the service stores before it answers (a setting's, which has
// no answer of its own, before it handles the next request).
bool IsStoredChange(uint16_t requestCode);
// True for the request of a setting held in Conf.dat.
bool IsSettingChange(uint16_t requestCode);

ProtocolMessage ChangeNotSavedAnswer(uint16_t requestCode, std::string_view reason);
// nullopt when the data holds no u32 or names no request code (over 65535); the reason is read
// up to its zero byte and at most kMaxChangeNotSavedReason bytes.
std::optional<ChangeNotSaved> ReadChangeNotSaved(const ProtocolMessage& message);

}  // namespace velmora::wire
