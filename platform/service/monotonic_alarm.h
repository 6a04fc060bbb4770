#pragma once
// A kernel timer on the steady clock (the system's monotonic clock) that a thread sleeps on by
// polling its descriptor. Any thread may set or clear it without waking the sleeper: the sleeper
// wakes once, when the alarm goes off. It goes off once per setting; setting it again moves it.

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "platform/posix/owned_descriptor.h"

namespace velmora::service {

class MonotonicAlarm {
 public:
  using Clock = std::chrono::steady_clock;

  // False when the system could not make the timer; such an alarm never goes off.
  bool IsValid() const { return fd_.IsValid(); }
  // Readable (POLLIN) once the alarm has gone off, until Drain or the next Set or Clear.
  int Handle() const { return fd_.Get(); }

  // Goes off at `due` (at once when that has passed). False when the timer could not be set.
  bool Set(Clock::time_point due) {
    const int64_t ns = std::max<int64_t>(1, std::chrono::nanoseconds(due.time_since_epoch()).count());
    itimerspec at{};
    at.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    at.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    return fd_.IsValid() && ::timerfd_settime(fd_.Get(), TFD_TIMER_ABSTIME, &at, nullptr) == 0;
  }
  void Clear() {
    const itimerspec off{};
    if (fd_.IsValid()) ::timerfd_settime(fd_.Get(), 0, &off, nullptr);
  }
  // True when the alarm had gone off; makes the descriptor unreadable again.
  bool Drain() {
    uint64_t expirations = 0;
    return fd_.IsValid() && ::read(fd_.Get(), &expirations, sizeof expirations) == sizeof expirations;
  }

 private:
  posix::OwnedDescriptor fd_{::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)};
};

}  // namespace velmora::service
