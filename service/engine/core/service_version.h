#pragma once
// The service's own version, packed: byte 0 the major version, byte 1 the minor version, the
// upper 16 bits the build.

#include <cstdint>

namespace velmora::engine {

inline constexpr uint32_t kServiceVersion = 0x00010304;  // 4.3 build 1

}  // namespace velmora::engine
