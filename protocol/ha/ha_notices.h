#pragma once
// What the service tells the console about its high-availability side, as the data of a notice:
// the mode (MSG_HA_MODE, a u32) and a monitored server's connection (MSG_TARGET_STATE: u8
// connected, u32 name length, the name's bytes).

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velmora::monitor {

// The mode as a signed value: the low byte of the u32, sign-extended. Nothing without the four
// bytes.
std::optional<int32_t> ReadHaModeNotice(std::span<const uint8_t> data);

struct TargetStateNotice {
  uint8_t connected = 0;  // 1: the monitored server is connected
  std::string name;       // up to its first zero
};

// Nothing when the data is shorter than its length field says.
std::optional<TargetStateNotice> ReadTargetStateNotice(std::span<const uint8_t> data);

}  // namespace velmora::monitor
