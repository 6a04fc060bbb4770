#pragma once
// The high-availability mode of a service: `HaMode` in its settings, in the mode messages and on
// the console's pages, and what each mode means for the node's role and its accounts.

#include <cstdint>
#include <optional>

namespace velmora::ha {

enum HaModeValue : uint32_t {
  HA_MODE_STANDALONE = 0,
  HA_MODE_ACTIVE = 1,
  HA_MODE_STANDBY = 2,
  HA_MODE_OFFLINE = 3,     // an active whose role its standby took over
  HA_MODE_TAKEN_OVER = 4,  // a standby that took over its active's role
};

// The active side of a pair (active, or offline after a take-over): it links to its standby.
constexpr bool IsActiveSide(uint32_t mode) { return mode == HA_MODE_ACTIVE || mode == HA_MODE_OFFLINE; }

// The standby side of a pair (standby, or taken over): it runs the standby server.
constexpr bool IsStandbySide(uint32_t mode) { return mode == HA_MODE_STANDBY || mode == HA_MODE_TAKEN_OVER; }

// The two modes a fail-over leaves a pair in (offline, taken over); only a fail-back or a forced
// mode change leaves them.
constexpr bool IsFailedOver(uint32_t mode) { return mode == HA_MODE_OFFLINE || mode == HA_MODE_TAKEN_OVER; }

// Whether the dynamic-DNS accounts of a node in `mode` are updated: a standalone or active node
// and a standby that took over update them, a standby and an active that was taken over do not.
// Nothing for a value that is no mode.
constexpr std::optional<bool> AccountsUpdatedIn(uint32_t mode) {
  switch (mode) {
    case HA_MODE_STANDALONE:
    case HA_MODE_ACTIVE:
    case HA_MODE_TAKEN_OVER: return true;
    case HA_MODE_STANDBY:
    case HA_MODE_OFFLINE: return false;
    default: return std::nullopt;
  }
}

}  // namespace velmora::ha
