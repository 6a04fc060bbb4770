#pragma once
// Counts events (refused or dropped connections) by source address for the log, so that no crowd
// can flood it. Two kinds of limits:
//  - kDropLogLimits, for connections dropped before their handshake: an address has a line of its
//    own at its first event and then at most once per period with the events counted meanwhile;
//    but in any period at most kNamedAddressesPerPeriod lines name an address. The events of every
//    other address are counted together in one line at most once per period, which says how many
//    addresses they came from. So however many addresses a crowd comes from, it costs a few lines
//    a minute.
//  - kFailureLogLimits, for failed logins and key proofs, where every address matters: the first
//    failure of an address not named in the last kRenameAfter has a line of its own, up to
//    kNamedFailuresPerPeriod a period; every other failure is counted in one line at most once per
//    period, which names each address it counts (up to kListedAddresses, then how many more). So
//    an address is named within a period of its first failure however large the crowd, and a
//    crowd costs some sixty lines a minute at most.
// Not locked: each owner serialises its own calls.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "service/server/log_throttle.h"

namespace velmora::server {

// More source addresses than this are not remembered: the ones quiet longest are forgotten first.
inline constexpr size_t kMaxRememberedAddresses = 4096;
// Lines that name an address, at most, per period; the rest are counted together.
inline constexpr size_t kNamedAddressesPerPeriod = 3;
// Failures: lines of their own per period, at most; how long an address named stays named; and
// the addresses the others' line names, at most.
inline constexpr size_t kNamedFailuresPerPeriod = 60;
inline constexpr std::chrono::hours kRenameAfter{1};
inline constexpr size_t kListedAddresses = 300;

struct AddressLogLimits {
  size_t namedPerPeriod = 0;
  // True: a named address's later events have their own line once a period. False: they are
  // counted with the others' until it has not been named for kRenameAfter.
  bool ownRepeatLines = true;
  size_t listedOthers = 0;  // addresses the others' line names, at most
};
inline constexpr AddressLogLimits kDropLogLimits{kNamedAddressesPerPeriod, true, 0};
inline constexpr AddressLogLimits kFailureLogLimits{kNamedFailuresPerPeriod, false, kListedAddresses};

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

  explicit AddressLog(AddressLogLimits limits = kDropLogLimits) : limits_(limits) {}

  // A line that is due.
  struct Report {
    uint64_t events = 0;  // since the last line of the same source, this one included
    std::string source;   // the address, or the other addresses ("12 other addresses", listed when the
                          // limits say so: "2 other addresses (10.0.0.1, 10.0.0.2)")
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

  const AddressLogLimits limits_;
  std::unordered_map<std::string, Named> named_;
  std::optional<Clock::time_point> periodStart_;
  size_t namedInPeriod_ = 0;
  LogThrottle others_;
  std::unordered_set<std::string> otherAddresses_;  // since the others' last line
  std::vector<std::string> listed_;                  // the first of them, in order, for the line
  bool moreOthers_ = false;                         // more than could be remembered
};

}  // namespace velmora::server
