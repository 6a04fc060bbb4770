#pragma once
// Keeps a repeated event from flooding the log: the first event is reported at once, later ones
// are counted and reported together, at most once per period. The line for the events counted
// meanwhile falls due when the period after the last line is over, whether or not another event
// comes (DueAt and TakeDue; the owner's timer writes it). Not locked: each owner serialises its
// own calls.

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

namespace velmora::server {

// How often a repeated event of one kind may have a line in the log.
inline constexpr std::chrono::minutes kLogPeriod{1};

class LogThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  // Counts `events` events at `now`. Returns the number of events to report when a log line is
  // due (these included), 0 when the line waits.
  uint64_t Count(Clock::time_point now, uint64_t events = 1) {
    Add(events);
    return TakeDue(now);
  }
  // Counts `events` events for the next line, whenever it is due.
  void Add(uint64_t events) { pending_ += events; }
  // When the line of the events that wait falls due; nullopt when none wait.
  std::optional<Clock::time_point> DueAt() const {
    if (pending_ == 0) return std::nullopt;
    return lastLine_ ? *lastLine_ + kLogPeriod : Clock::time_point::min();
  }
  // The events that wait, when their line is due at `now` (whenever some wait, with `all`); 0
  // when the line waits or none do.
  uint64_t TakeDue(Clock::time_point now, bool all = false) {
    if (pending_ == 0 || (!all && lastLine_ && now - *lastLine_ < kLogPeriod)) return 0;
    lastLine_ = now;
    return std::exchange(pending_, 0);
  }

 private:
  std::optional<Clock::time_point> lastLine_;
  uint64_t pending_ = 0;
};

}  // namespace velmora::server
