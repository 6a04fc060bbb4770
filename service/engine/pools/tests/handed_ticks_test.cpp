// A worker making a loop timer's ticks while the loop sleeps: ticks in the timer's phase, never
// early, each tick's job taken by the worker itself; a take-back ends them, a hand-over wakes a
// worker asleep without ticks, a tick that wants no more ends them, and a stop ends the wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "service/engine/pools/handed_ticks.h"

namespace velmora::engine {
namespace {

using namespace std::chrono_literals;
using Clock = HandedTicks<int>::Clock;

// A worker thread waiting through HandedTicks; every tick notes its moment and when it was made,
// and queues a job numbered after it.
class TickingWorker {
 public:
  TickingWorker() {
    thread_ = std::thread([this] {
      int job = 0;
      while (ticks_.WaitForJob(job, [this] { return stop_.load(); })) {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(job);
      }
    });
  }
  ~TickingWorker() { Stop(); }

  struct Tick {
    Clock::time_point moment;  // the tick of the phase it was made for
    Clock::time_point made;
  };

  HandedTicks<int>& Ticks() { return ticks_; }
  void WantNoMoreAfter(size_t count) { lastTick_ = count; }
  std::vector<Tick> TicksMade() {
    std::lock_guard<std::mutex> lock(mutex_);
    return made_;
  }
  std::vector<int> JobsTaken() {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_;
  }
  bool WaitForTicks(size_t count) {
    return WaitFor([&] { return TicksMade().size() >= count; });
  }
  // Until the worker took the job of every tick made.
  bool WaitForEveryJob() {
    return WaitFor([&] { return JobsTaken().size() == TicksMade().size(); });
  }
  void Stop() {
    stop_ = true;
    queue_.Wake();
    if (thread_.joinable()) thread_.join();
  }

 private:
  Clock::time_point MakeTick() {
    const Tick tick{ticks_.NextTick(), Clock::now()};
    size_t count = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      made_.push_back(tick);
      count = made_.size();
    }
    queue_.Push(static_cast<int>(count));
    return count >= lastTick_.load() ? Clock::time_point::max() : Clock::time_point::min();
  }

  template <typename Condition>
  static bool WaitFor(Condition condition) {
    const auto end = Clock::now() + 30s;
    while (!condition()) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  RecordQueue<int> queue_;
  HandedTicks<int> ticks_{queue_, [this] { return MakeTick(); }};
  std::atomic<bool> stop_{false};
  std::atomic<size_t> lastTick_{SIZE_MAX};
  std::mutex mutex_;
  std::vector<Tick> made_;
  std::vector<int> jobs_;
  std::thread thread_;
};

TEST(HandedTicks, AWorkerMakesTheTicksOfThePhaseNeverEarlyAndTakesTheirJobs) {
  TickingWorker worker;
  const HandedTicks<int>::TimerPhase phase{Clock::now() - 25ms, 100ms};
  const auto from = Clock::now() + 150ms;
  worker.Ticks().HandOver(phase, from);
  ASSERT_TRUE(worker.WaitForTicks(5));
  worker.Ticks().TakeBack();
  ASSERT_TRUE(worker.WaitForEveryJob());
  const auto ticks = worker.TicksMade();
  ASSERT_GE(ticks.size(), 5u);
  EXPECT_EQ(ticks.front().moment, phase.TickAtOrAfter(from));  // the phase's first tick from then on
  EXPECT_NE(ticks.front().moment, from);
  for (size_t i = 0; i < ticks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((ticks[i].moment - phase.origin) % phase.period, Clock::duration(0));  // in phase
    EXPECT_GE(ticks[i].made, ticks[i].moment);                                       // never early
    if (i > 0) {
      EXPECT_GT(ticks[i].moment, ticks[i - 1].moment);  // each once
    }
  }
  // The worker took every job its ticks queued, in their order.
  const auto jobs = worker.JobsTaken();
  ASSERT_EQ(jobs.size(), ticks.size());
  for (size_t i = 0; i < jobs.size(); ++i) EXPECT_EQ(jobs[i], static_cast<int>(i + 1));
}

TEST(HandedTicks, ATakeBackEndsTheTicksAndAHandOverWakesAWorkerWithoutThem) {
  TickingWorker worker;
  // Asleep without ticks: nothing is made until a hand-over wakes the worker.
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(worker.TicksMade().empty());
  EXPECT_EQ(worker.Ticks().NextTick(), Clock::time_point::max());

  const HandedTicks<int>::TimerPhase phase{Clock::now(), 50ms};
  worker.Ticks().HandOver(phase, Clock::now());
  ASSERT_TRUE(worker.WaitForTicks(2));
  worker.Ticks().TakeBack();
  EXPECT_EQ(worker.Ticks().NextTick(), Clock::time_point::max());
  // A tick under way when the ticks were taken back ends, and wants no next one.
  const size_t taken = worker.TicksMade().size();
  std::this_thread::sleep_for(300ms);  // six periods
  EXPECT_LE(worker.TicksMade().size(), taken + 1);
  EXPECT_EQ(worker.Ticks().NextTick(), Clock::time_point::max());

  // Handed over again, they go on in the new phase.
  const HandedTicks<int>::TimerPhase later{Clock::now() + 7ms, 40ms};
  worker.Ticks().HandOver(later, Clock::now());
  const size_t before = worker.TicksMade().size();
  ASSERT_TRUE(worker.WaitForTicks(before + 2));
  EXPECT_EQ((worker.TicksMade().back().moment - later.origin) % later.period, Clock::duration(0));
}

TEST(HandedTicks, ATickThatWantsNoMoreEndsThemAndAStopEndsTheWait) {
  TickingWorker worker;
  worker.WantNoMoreAfter(3);
  worker.Ticks().HandOver({Clock::now(), 20ms}, Clock::now());
  ASSERT_TRUE(worker.WaitForTicks(3));
  std::this_thread::sleep_for(200ms);  // ten periods
  EXPECT_EQ(worker.TicksMade().size(), 3u);
  EXPECT_EQ(worker.Ticks().NextTick(), Clock::time_point::max());
  ASSERT_TRUE(worker.WaitForEveryJob());
  EXPECT_EQ(worker.JobsTaken().size(), 3u);
  // A worker waiting for a tick an hour away leaves its wait when asked to stop (else the join
  // below never returns).
  worker.Ticks().HandOver({Clock::now(), 1h}, Clock::now() + 1s);
  worker.Stop();
  EXPECT_EQ(worker.TicksMade().size(), 3u);
}

}  // namespace
}  // namespace velmora::engine
