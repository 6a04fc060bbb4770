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
//    period, which names the addresses it counts (up to kListedAddresses, then how many more):
//    first those not named in the last kRenameAfter, the ones seen for the first time most lately
//    first, so that an address that joins a crowd late is named ahead of the crowd's backlog. An
//    address that line names counts as named. So a new address is named within a period of its
//    first failure even in a crowd of thousands, and a crowd costs some sixty lines a minute.
// A line that waits for its period is held (NextDue says until when) and written when the period
// is over, by the next event or by the owner's timer (TakeDue), and at the stop (TakeDue with
// `all`): every event counted is in a line in the end. Not locked: each owner serialises its own
// calls.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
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
    std::string detail;   // what the last event it counts was, as Count was told
  };

  // Counts one event from `address` at `now`; `detail` says what it was. Returns the lines due
  // now, in order: any held line whose period is over, then the line that names this event's
  // address when it has one of its own.
  std::vector<Report> Count(const std::string& address, Clock::time_point now, const std::string& detail = {});
  // When the first held line falls due; nullopt while none is held.
  std::optional<Clock::time_point> NextDue() const;
  // The held lines due at `now`: named addresses' lines first, then the others'. With `all`, every
  // held line (at the stop).
  std::vector<Report> TakeDue(Clock::time_point now, bool all = false);
  // The addresses remembered.
  size_t Addresses() const { return known_.size(); }

 private:
  struct Known {
    Clock::time_point firstSeen;
    Clock::time_point last;                  // of its last event
    std::optional<Clock::time_point> named;  // its last line, or the last others' line that named it
    uint64_t pending = 0;                    // events held for its own next line
    std::string detail;                      // of the last of them
  };
  // An address counted in the others' next line, in the order they came.
  struct Other {
    std::string address;
    Clock::time_point firstSeen;
    bool namedLately = false;
  };

  void StartPeriodIfOver(Clock::time_point now);
  bool MayName() const { return namedInPeriod_ < limits_.namedPerPeriod; }
  bool NamedLately(const Known& known, Clock::time_point now) const;
  Known& Remember(const std::string& address, Clock::time_point now);
  void CountWithOthers(const std::string& address, uint64_t events, const std::string& detail,
                       Clock::time_point now);
  void TakeDueInto(std::vector<Report>& lines, Clock::time_point now, bool all);
  std::string OthersText(Clock::time_point now);

  const AddressLogLimits limits_;
  // Addresses with a line of their own; for failures, every address counted (the others' line
  // orders its list by when each was first seen).
  std::unordered_map<std::string, Known> known_;
  // Named addresses whose events wait for their own next line, by when it falls due.
  std::multimap<Clock::time_point, std::string> held_;
  std::optional<Clock::time_point> periodStart_;
  size_t namedInPeriod_ = 0;
  LogThrottle others_;
  std::string othersDetail_;
  std::unordered_set<std::string> otherAddresses_;  // since the others' last line
  std::vector<Other> listable_;                     // the same, when the line lists them
  bool moreOthers_ = false;                         // more than could be remembered
};

}  // namespace velmora::server
