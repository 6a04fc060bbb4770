#pragma once
// When the active tries its link to the standby again by itself, after the link ended without a
// disconnect being asked for: after a pause of kFirstRelinkPause, doubling with every try that
// fails, up to the heartbeat period; a link made starts the pauses afresh.

#include <algorithm>
#include <chrono>
#include <optional>

#include "service/monitor/pair/link_commands.h"

namespace velmora::pair {

inline constexpr std::chrono::milliseconds kFirstRelinkPause{1000};

class RelinkSchedule {
 public:
  using Clock = std::chrono::steady_clock;

  // The link ended: the first try is due after the first pause.
  void Start(Clock::time_point now) {
    pause_ = kFirstRelinkPause;
    due_ = now + pause_;
  }
  // A try failed: the next one is due after twice the last pause, at most the heartbeat period.
  void Failed(Clock::time_point now) {
    pause_ = due_ ? std::min<std::chrono::milliseconds>(pause_ * 2, kHeartbeatPeriod) : kFirstRelinkPause;
    due_ = now + pause_;
  }
  // The link is made, or a disconnect was asked for: nothing is due.
  void Stop() { due_.reset(); }

  std::optional<Clock::time_point> Due() const { return due_; }

 private:
  std::chrono::milliseconds pause_ = kFirstRelinkPause;
  std::optional<Clock::time_point> due_;
};

}  // namespace velmora::pair
