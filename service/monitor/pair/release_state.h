#pragma once
// What the active node holds of the production role and how it gives it up, kept in a small state
// file of the service's own beside Activ.dat (Release.dat). The release action and the address
// context live only as long as the process; this file, written whenever they change (before an
// address is added), lets a node killed at any moment find again, when it starts, the address it
// added and the interface it switches off at a fail-over.
//
// Layout (little-endian): u32 version (1), i32 release action (-1 none, else the fail-over
// procedure), u32 interface index, u32 address and u32 mask (network byte order), u8 held (1 while
// the extra production address this node added is on the interface).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora::pair {

inline constexpr const char* kReleaseFile = "Release.dat";
inline constexpr int32_t kNoReleaseAction = -1;

struct ReleaseState {
  int32_t action = kNoReleaseAction;
  uint32_t index = 0;    // the production interface
  uint32_t address = 0;  // the production address: the one added, or the interface's own
  uint32_t mask = 0;
  bool held = false;  // the address this node added is there
  bool operator==(const ReleaseState&) const = default;
};

std::vector<uint8_t> WriteReleaseState(const ReleaseState& state);
// Nothing when the bytes are damaged: another version, too few or too many bytes, an action that
// is no procedure, or a held address without a procedure that adds one.
std::optional<ReleaseState> ReadReleaseState(std::span<const uint8_t> bytes);

}  // namespace velmora::pair
