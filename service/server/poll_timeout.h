#pragma once
// The timeout poll() takes to wake no earlier than a point in time: its milliseconds rounded up,
// 0 once it has passed.

#include <chrono>

namespace velmora::server {

inline int PollTimeoutUntil(std::chrono::steady_clock::time_point when) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(when - std::chrono::steady_clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left) + 1;
}

}  // namespace velmora::server
