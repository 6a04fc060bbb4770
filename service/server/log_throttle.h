#pragma once
// Keeps a repeated event from flooding the log: the first event is reported at once, later ones
// are counted and reported together, at most once per period. Not locked: each owner serialises
// its own calls.

#include <chrono>
#include <cstdint>
#include <optional>

namespace velmora::server {

// How often a repeated event of one kind may have a line in the log.
inline constexpr std::chrono::minutes kLogPeriod{1};

class LogThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  // Counts `events` events at `now`. Returns the number of events to report when a log line is
  // due (these included), 0 when the line waits.
  uint64_t Count(Clock::time_point now, uint64_t events = 1) {
    pending_ += events;
    if (lastLine_ && now - *lastLine_ < kLogPeriod) return 0;
    lastLine_ = now;
    const uint64_t due = pending_;
    pending_ = 0;
    return due;
  }

 private:
  std::optional<Clock::time_point> lastLine_;
  uint64_t pending_ = 0;
};

}  // namespace velmora::server
