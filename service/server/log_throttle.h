#pragma once
// Keeps a repeated event from flooding the log: the first event is reported at once, later ones
// are counted and reported together, at most once per period. Not locked: each owner serialises
// its own calls.

#include <chrono>
#include <cstdint>
#include <optional>

namespace velmora::server {

class LogThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  LogThrottle() = default;
  explicit LogThrottle(Clock::duration period) : period_(period) {}

  // Counts one event at `now`. Returns the number of events to report when a log line is due
  // (this one included), 0 when the line waits.
  uint64_t Count(Clock::time_point now) {
    ++pending_;
    if (lastLine_ && now - *lastLine_ < period_) return 0;
    lastLine_ = now;
    const uint64_t due = pending_;
    pending_ = 0;
    return due;
  }

 private:
  Clock::duration period_ = std::chrono::minutes(1);
  std::optional<Clock::time_point> lastLine_;
  uint64_t pending_ = 0;
};

}  // namespace velmora::server
