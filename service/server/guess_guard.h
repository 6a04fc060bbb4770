#pragma once
// Slows guessing down per source address, for the console password and the standby link key: a
// try that is refused makes the next try from its address wait a delay that doubles with every
// refusal (from kFirstRetryDelay up to kMaxRetryDelay). The wait is the next try's: a refused
// connection is answered and closed at once, and the caller holds the next one back until its
// turn. While an address has refusals on record it gets one try per turn; an address without
// any is not held back. Refusals are counted in the log as address_log.h says. Thread-safe.

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "service/server/address_log.h"

namespace velmora::server {

inline constexpr std::chrono::milliseconds kFirstRetryDelay{250};
inline constexpr std::chrono::milliseconds kMaxRetryDelay{4000};
// An address without a refusal for this long starts again without delay.
inline constexpr std::chrono::minutes kRetryMemory{15};

class GuessGuard {
 public:
  using Clock = LogThrottle::Clock;

  // Whether a try from `address` may be checked at `now`: nullopt when it may (it then takes the
  // address's turn), else the time from which to offer it again.
  std::optional<Clock::time_point> Admit(const std::string& address, Clock::time_point now);
  // A refused try: the log line to write now, if one is due.
  std::optional<AddressLog::Report> Refused(const std::string& address, Clock::time_point now);
  // An accepted try forgets the address's refusals.
  void Accepted(const std::string& address);

  // The delay after `refusals` refusals in a row.
  static std::chrono::milliseconds DelayAfter(uint32_t refusals);

 private:
  struct Source {
    uint32_t refusals = 0;
    Clock::time_point last;       // of the last refusal
    Clock::time_point notBefore;  // the next try's turn
  };
  void MakeRoom(Clock::time_point now);

  std::mutex mutex_;
  std::map<std::string, Source> sources_;
  AddressLog log_;
};

}  // namespace velmora::server
