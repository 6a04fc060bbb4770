#pragma once
// Counts events per source address and says when one of them is due in the log: the first event
// of an address at once, later ones counted and reported together at most once per period. So a
// crowd of refused connections costs a few log lines a minute, not one per try. Not locked: each
// owner serialises its own calls.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "service/server/log_throttle.h"

namespace velmora::link {

// More addresses than this are not remembered: the ones quiet longest are forgotten first.
inline constexpr size_t kMaxLoggedAddresses = 4096;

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
  void MakeRoom();

  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace velmora::link
