#pragma once
// The service thread's message loop: periodic timers, tasks posted from other threads, and
// readable descriptors. The loop sleeps in poll() until the next timer is due or something
// arrives; it never wakes up on its own in between. A timer ticks at its start plus whole
// periods, however long its handlers or the others' take. A task posted for later does not wake
// the loop when it is posted: the posting thread sets a kernel timer that the loop sleeps on, so
// the loop wakes once, when the task is due.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/service/monotonic_alarm.h"
#include "platform/service/wake_event.h"

namespace velmora::service {

class EventLoop {
 public:
  using TimerId = uint32_t;
  using Clock = std::chrono::steady_clock;
  using NowFn = std::function<Clock::time_point()>;

  // `now`: the clock the timers follow (tests give one they move themselves). Tasks posted for
  // later follow the monotonic clock whatever `now` is: the kernel timer they wait on does.
  explicit EventLoop(NowFn now = Clock::now) : now_(std::move(now)) {}
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // True when the loop's wake-up descriptor could be created; a loop without it cannot run.
  bool IsValid() const { return wake_.IsValid(); }

  // The timers' clock.
  Clock::time_point Now() const { return now_(); }

  // Starts a periodic timer whose first tick comes a period and `offset` from now; returns its
  // identifier (never 0), or 0 when the period is 0. Call on the loop's thread (before or during
  // Run).
  TimerId SetTimer(uint32_t periodMs, std::function<void()> handler, Clock::duration offset = {});
  // Stops a timer; false when no timer has that identifier.
  bool KillTimer(TimerId id);
  // Skips a timer's ticks before `until`: its next tick is its first one at or after `until`
  // (Clock::time_point::max(): none until ResumeTimer). Ticks keep their phase, so a deferred
  // timer comes due together with the timers it came due with before. A timer with nothing to do
  // for a while is deferred so that the loop does not wake up for it. Call on the loop's thread;
  // false when no periodic timer has that identifier.
  bool DeferTimer(TimerId id, Clock::time_point until);
  // Undoes a deferral: the timer's next tick is its first one from now on (a tick already due
  // stays due). Call on the loop's thread; false when no periodic timer has that identifier.
  bool ResumeTimer(TimerId id);

  // Calls `handler` on the loop's thread whenever `fd` is readable. The loop does not own `fd`.
  void AddReadHandler(int fd, std::function<void()> handler);

  // Thread-safe: runs `task` on the loop's thread.
  void Post(std::function<void()> task);
  // Thread-safe: runs `task` once on the loop's thread, `delay` from now; tasks due at the same
  // moment run in the order posted. The number returned cancels it (0: it cannot be cancelled).
  using DelayedTaskId = uint64_t;
  DelayedTaskId PostAfter(std::chrono::milliseconds delay, std::function<void()> task);
  // Thread-safe: drops a task posted for later that has not started, so that the loop does not
  // wake for it; false when it ran, runs now or was never posted.
  bool CancelDelayed(DelayedTaskId id);
  // Thread-safe: Run returns after the current dispatch.
  void Quit();

  // Dispatches until Quit. Returns false when the loop cannot wait (poll failed).
  bool Run();

  // How many times Run came back from waiting; for tests that check the loop does not spin.
  uint64_t Wakeups() const { return wakeups_; }

 private:
  struct Timer {
    std::chrono::milliseconds period;
    Clock::time_point due;
    Clock::time_point origin;  // a tick of the timer's phase: every tick is origin plus whole periods
    std::function<void()> handler;
    bool once = false;  // a posted task: runs at `due` and goes
  };
  TimerId NextTimerId();
  void RunDueTimers();
  void RunDueDelayed();
  void SetDelayedAlarmLocked(Clock::time_point due);
  int NextTimeoutMs() const;

  const NowFn now_;
  WakeEvent wake_;
  MonotonicAlarm delayedAlarm_;  // when invalid, tasks posted for later become timers instead
  std::map<TimerId, Timer> timers_;
  TimerId nextTimerId_ = 1;
  std::vector<std::pair<int, std::function<void()>>> readHandlers_;
  std::mutex postedMutex_;
  std::vector<std::function<void()>> posted_;
  struct DelayedTask {
    DelayedTaskId id;
    std::function<void()> task;
  };
  std::multimap<Clock::time_point, DelayedTask> delayed_;    // under postedMutex_
  DelayedTaskId lastDelayedId_ = 0;                          // under postedMutex_
  Clock::time_point delayedDue_ = Clock::time_point::max();  // what delayedAlarm_ is set for
  bool quit_ = false;
  uint64_t wakeups_ = 0;
};

}  // namespace velmora::service
