#pragma once
// Counts events per source address and says when one of them is due in the log: the first event
// of an address at once, later ones counted and reported together at most once per period. So a
// crowd of refused connections costs a few log lines a minute, not one per try. Not locked: each
// owner serialises its own calls.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "service/server/log_throttle.h"

namespace velmora::server {

// More source addresses than this are not remembered: the ones quiet longest are forgotten first.
inline constexpr size_t kMaxRememberedAddresses = 4096;

// Forgets the entries of a map by address quiet longest (the oldest `last`) until there is room
// for one more below kMaxRememberedAddresses.
template <typename Map>
void ForgetQuietestAddresses(Map& entries) {
  while (entries.size() >= kMaxRememberedAddresses) {
    entries.erase(std::min_element(entries.begin(), entries.end(),
                                   [](const auto& a, const auto& b) { return a.second.last < b.second.last; }));
  }
}

class AddressLog {
 public:
  using Clock = LogThrottle::Clock;

  // Counts one event from `address` at `now`: the events to report now (this one included), 0
  // when the line waits.
  uint64_t Count(const std::string& address, Clock::time_point now);
  size_t Addresses() const { return entries_.size(); }

 private:
  struct Entry {
    LogThrottle throttle;
    Clock::time_point last;
  };
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace velmora::server
