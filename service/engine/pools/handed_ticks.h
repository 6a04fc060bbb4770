#pragma once
// Ticks of a timer of the service's loop, made on a worker's own thread while the loop sleeps
// through them. An idle service whose one piece of work is a periodic look (an IP detection
// method every minute) then wakes one thread for each look instead of two: the worker waits for
// its jobs until the tick is due, makes the tick (which queues the look's job on the worker's own
// queue) and takes the job at once. The service's thread hands the ticks over when it defers the
// timer and takes them back whenever its own timers resume. The ticks keep the timer's phase, so
// they come at the moments the loop's timer would have ticked at.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/service/event_loop.h"
#include "service/engine/sync/record_queue.h"

namespace velmora::engine {

template <typename Job>
class HandedTicks {
 public:
  using Clock = service::EventLoop::Clock;
  using TimerPhase = service::EventLoop::TimerPhase;
  // Makes one tick on the worker's thread; returns the moment from which the next tick is
  // wanted: the next tick is the first of the phase at or after it and after the tick's end
  // (Clock::time_point::min(): the next tick of the phase; ticks missed while a tick or a job ran
  // late are not made to catch up, as the loop's are not). Clock::time_point::max(): no more
  // ticks until the service hands them over again.
  using TickFn = std::function<Clock::time_point()>;

  // `queue`: the worker's queue, woken when the ticks change hands.
  HandedTicks(RecordQueue<Job>& queue, TickFn tick) : queue_(queue), tick_(std::move(tick)) {}
  HandedTicks(const HandedTicks&) = delete;
  HandedTicks& operator=(const HandedTicks&) = delete;

  // Any thread: from now on the worker makes the ticks of `phase` from the first at or after
  // `from`.
  void HandOver(const TimerPhase& phase, Clock::time_point from) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      generation_.fetch_add(1);
      phase_ = phase;
      next_ = phase.TickAtOrAfter(from);
    }
    queue_.Wake();
  }

  // Any thread: the worker makes no more ticks until the next HandOver. Wakes the worker only
  // when it had ticks to make.
  void TakeBack() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (next_ == Clock::time_point::max()) return;
      generation_.fetch_add(1);
      next_ = Clock::time_point::max();
    }
    queue_.Wake();
  }

  // The next tick the worker will make; Clock::time_point::max() when it has none.
  Clock::time_point NextTick() {
    std::lock_guard<std::mutex> lock(mutex_);
    return next_;
  }

  // The worker's wait for its next job (JobWorker::WaitForJob), making the ticks that come due
  // meanwhile; false when `stop()` holds.
  bool WaitForJob(Job& out, const std::function<bool()>& stop) {
    for (;;) {
      uint64_t seen = 0;
      Clock::time_point next;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        seen = generation_.load();
        next = next_;
      }
      if (stop()) return false;
      const auto now = Clock::now();
      if (next <= now) {
        MakeTick(seen);
        continue;  // the tick's jobs, if any, are on the queue now
      }
      // A hand-over or a take-back ends the wait, so that it follows the new next tick.
      const auto changed = [&] { return stop() || generation_.load() != seen; };
      const auto wait = next == Clock::time_point::max()
                            ? std::chrono::milliseconds::max()
                            : std::chrono::ceil<std::chrono::milliseconds>(next - now);
      if (queue_.WaitPopFor(out, changed, wait) == RecordQueue<Job>::Waited::kTaken) return true;
    }
  }

 private:
  void MakeTick(uint64_t seen) {
    const Clock::time_point from = tick_();
    const Clock::time_point made = Clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    // Taken back or handed over anew while the tick ran: that hand decides the next tick.
    if (generation_.load() != seen) return;
    if (from == Clock::time_point::max()) {
      next_ = from;
      return;
    }
    next_ = phase_.TickAtOrAfter(std::max(from, made + Clock::duration(1)));
  }

  RecordQueue<Job>& queue_;
  const TickFn tick_;
  std::mutex mutex_;
  std::atomic<uint64_t> generation_{0};  // moves at every hand-over and take-back
  TimerPhase phase_{};
  Clock::time_point next_ = Clock::time_point::max();  // under mutex_
};

}  // namespace velmora::engine
