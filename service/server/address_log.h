#pragma once
// Counts events (refused or dropped connections) by source address for the log, so that no crowd
// can flood it: an address has a line of its own at its first event and then at most once per
// period with the events counted meanwhile; but in any period at most kNamedAddressesPerPeriod
// lines name an address. The events of every other address are counted together and reported in
// one line at most once per period. So however many addresses a crowd comes from, it costs a few
// lines a minute. Not locked: each owner serialises its own calls.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "service/server/log_throttle.h"

namespace velmora::server {

// More source addresses than this are not remembered: the ones quiet longest are forgotten first.
inline constexpr size_t kMaxRememberedAddresses = 4096;
// Lines that name an address, at most, per period; the rest are counted together.
inline constexpr size_t kNamedAddressesPerPeriod = 3;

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

  // A line that is due.
  struct Report {
    uint64_t events = 0;  // since the last line of the same source, this one included
    std::string source;   // the address, or how many other addresses ("12 other addresses")
  };

  // Counts one event from `address` at `now`: the line to write now, if one is due.
  std::optional<Report> Count(const std::string& address, Clock::time_point now);
  // The addresses remembered with a line of their own.
  size_t Addresses() const { return named_.size(); }

 private:
  struct Named {
    uint64_t pending = 0;  // events since its last line
    Clock::time_point lastLine;
    Clock::time_point last;  // of its last event
  };
  std::optional<Report> CountWithOthers(const std::string& address, uint64_t events, Clock::time_point now);
  std::string OthersText() const;

  std::unordered_map<std::string, Named> named_;
  std::optional<Clock::time_point> periodStart_;
  size_t namedInPeriod_ = 0;
  LogThrottle others_;
  std::unordered_set<std::string> otherAddresses_;  // since the others' last line
  bool moreOthers_ = false;                         // more than could be remembered
};

}  // namespace velmora::server
