#pragma once
// Log lines that a counter holds back until their period is over (see address_log.h): the
// server's listener asks when the next falls due, sleeps until then unless something else wakes
// it, and writes the lines due; at the stop it writes every line still held.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace velmora::server {

class HeldLines {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~HeldLines() = default;
  // When the first held line falls due; nullopt while none is held.
  virtual std::optional<Clock::time_point> NextDue() = 0;
  // The held lines due at `now`, ready for the log; with `all`, every held line.
  virtual std::vector<std::string> TakeDue(Clock::time_point now, bool all) = 0;
};

}  // namespace velmora::server
