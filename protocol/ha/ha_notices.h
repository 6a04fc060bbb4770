#pragma once
// What the service tells the console about its high-availability side, as the data of a notice:
// the mode (MSG_HA_MODE, a u32), the link to the standby and the standby's listener (u32 each,
// the values below), and a monitored server's connection (MSG_TARGET_STATE: u8 connected, u32
// name length, the name's bytes).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmora::ha {

// MSG_ACTIVE_LINK_STATE, and what MSG_ACTIVE_LINK asks for: the active's link to its standby.
enum HaLinkState : uint32_t { HA_LINK_DOWN = 0, HA_LINK_UP = 1 };
// MSG_STANDBY_LISTEN_STATE, and what MSG_STANDBY_LISTEN asks for: the standby's server.
enum HaListenState : uint32_t { HA_NOT_LISTENING = 0, HA_LISTENING = 1 };
// A monitored server in MSG_TARGET_STATE.
inline constexpr uint8_t kTargetConnected = 1;

// The mode as a signed value: the low byte of the u32, sign-extended. Nothing without the four
// bytes.
std::optional<int32_t> ReadHaModeNotice(std::span<const uint8_t> data);
std::vector<uint8_t> WriteHaModeNotice(uint32_t mode);

struct TargetStateNotice {
  uint8_t connected = 0;  // 1: the monitored server is connected
  std::string name;       // up to its first zero
};

// Nothing when the data is shorter than its length field says.
std::optional<TargetStateNotice> ReadTargetStateNotice(std::span<const uint8_t> data);
std::vector<uint8_t> WriteTargetStateNotice(const TargetStateNotice& notice);

}  // namespace velmora::ha
