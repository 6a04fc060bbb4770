#pragma once
// The high-availability mode of a service: `HaMode` in its settings, in the mode messages and on
// the console's pages.

#include <cstdint>

namespace velmora::monitor {

enum HaModeValue : uint32_t {
  HA_MODE_STANDALONE = 0,
  HA_MODE_ACTIVE = 1,
  HA_MODE_STANDBY = 2,
  HA_MODE_OFFLINE = 3,     // an active whose role its standby took over
  HA_MODE_TAKEN_OVER = 4,  // a standby that took over its active's role
};

}  // namespace velmora::monitor
