#pragma once
// Slows password guessing down and keeps it visible: every refused login is answered only after
// a delay that grows with the refusals from the same address (up to a few seconds), and the
// refusals of each address are counted in the log at most once a minute. Thread-safe: sessions
// log in on threads of their own.

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "service/server/log_throttle.h"

namespace velmora::link {

inline constexpr std::chrono::milliseconds kFirstLoginDelay{250};
inline constexpr std::chrono::milliseconds kMaxLoginDelay{4000};
// An address without a refusal for this long starts again at the first delay.
inline constexpr std::chrono::minutes kLoginMemory{15};

class LoginGuard {
 public:
  using Clock = LogThrottle::Clock;

  struct Refusal {
    std::chrono::milliseconds delay;  // before the refusal is answered
    uint64_t toLog;                   // refusals to report now (0: no line is due)
  };

  // Counts a refused login from `address`.
  Refusal Refused(const std::string& address, Clock::time_point now);
  // A successful login from `address` forgets its refusals.
  void Succeeded(const std::string& address);
  // Whether the notice that the password is locked is due (at most once a minute).
  bool LockedNoticeDue(Clock::time_point now);

 private:
  struct Source {
    uint32_t refusals = 0;
    Clock::time_point last;
    LogThrottle log;
  };
  void ForgetOld(Clock::time_point now);

  std::mutex mutex_;
  std::map<std::string, Source> sources_;
  LogThrottle lockedNotice_;
};

}  // namespace velmora::link
