#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "service/engine/pools/worker_pool.h"

namespace velmora::engine {
namespace {

struct Recorder {
  std::mutex mutex;
  std::multiset<int> jobs;
  std::set<std::thread::id> threads;
  std::vector<std::string> failures;
  int inits = 0;
};

class RecordingWorker : public JobWorker<int> {
 public:
  explicit RecordingWorker(Recorder& r) : r_(r) {}
  bool Init() override {
    std::lock_guard<std::mutex> lock(r_.mutex);
    ++r_.inits;
    return true;
  }
  void Handle(int& job) override {
    if (job < 0) throw std::runtime_error("bad job " + std::to_string(job));
    std::lock_guard<std::mutex> lock(r_.mutex);
    r_.jobs.insert(job);
    r_.threads.insert(std::this_thread::get_id());
  }

 private:
  Recorder& r_;
};

TEST(WorkerPool, EveryJobRunsOnceOnThePoolsThreadsAndFailuresDoNotStopThem) {
  Recorder r;
  WorkerPool<int> pool([&] { return std::make_unique<RecordingWorker>(r); },
                       [&](const std::string& what) {
                         std::lock_guard<std::mutex> lock(r.mutex);
                         r.failures.push_back(what);
                       });
  ASSERT_EQ(pool.Start(2), 2);
  for (int i = 0; i < 1000; ++i) pool.Queue().Push(i == 500 ? -1 : i);
  while (pool.Queue().Size() > 0) std::this_thread::yield();
  pool.Stop();
  EXPECT_EQ(pool.RunningCount(), 0);
  EXPECT_EQ(r.inits, 2);
  EXPECT_EQ(r.jobs.size(), 999u);
  for (int i = 0; i < 1000; ++i) {
    if (i != 500) {
      EXPECT_EQ(r.jobs.count(i), 1u) << i;
    }
  }
  EXPECT_EQ(r.failures, (std::vector<std::string>{"bad job -1"}));
  EXPECT_EQ(r.threads.count(std::this_thread::get_id()), 0u);
}

// The job observer hears of every job once its worker is done with it, a failed one included,
// on the pool's own threads (extra ones as well).
TEST(WorkerPool, TheJobObserverIsToldAfterEveryJob) {
  Recorder r;
  std::atomic<int> told{0};
  std::atomic<int> toldBeforeHandled{0};
  std::atomic<int> toldOnCaller{0};
  const auto caller = std::this_thread::get_id();
  WorkerPool<int> pool([&] { return std::make_unique<RecordingWorker>(r); }, [](const std::string&) {});
  pool.SetJobObserver([&] {
    const int count = ++told;
    std::lock_guard<std::mutex> lock(r.mutex);
    // Every job told about was handled (or failed) before: at most one failure among them.
    if (static_cast<int>(r.jobs.size()) + 1 < count) ++toldBeforeHandled;
    if (std::this_thread::get_id() == caller) ++toldOnCaller;
  });
  ASSERT_EQ(pool.Start(1, 4), 1);
  for (int i = 0; i < 500; ++i) pool.Queue().Push(i == 250 ? -1 : i);
  while (told.load() < 500) std::this_thread::yield();
  pool.Stop();
  EXPECT_EQ(told.load(), 500);
  EXPECT_EQ(toldBeforeHandled.load(), 0);
  EXPECT_EQ(toldOnCaller.load(), 0);
}

TEST(WorkerPool, StopOfAPoolNeverStartedReturnsAndKeepsItsJobs) {
  Recorder r;
  WorkerPool<int> pool([&] { return std::make_unique<RecordingWorker>(r); });
  pool.Queue().Push(1);
  pool.Stop();
  EXPECT_EQ(pool.Queue().Size(), 1u);
}

class RefusingWorker : public JobWorker<int> {
 public:
  bool Init() override { return false; }
  void Handle(int&) override { ADD_FAILURE() << "a worker whose Init failed must not run jobs"; }
};

TEST(WorkerPool, AWorkerWhoseInitFailsEndsItsThread) {
  WorkerPool<int> pool([] { return std::make_unique<RefusingWorker>(); });
  pool.Start(1);
  pool.Queue().Push(1);
  pool.Stop();
  EXPECT_EQ(pool.RunningCount(), 0);
}

// Jobs that block until the test lets them go, counting how many run at once.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int inside = 0;
  int mostInside = 0;
  int done = 0;
};

class BlockingWorker : public JobWorker<int> {
 public:
  explicit BlockingWorker(Gate& g) : g_(g) {}
  void Handle(int&) override {
    std::unique_lock lock(g_.mutex);
    g_.mostInside = std::max(g_.mostInside, ++g_.inside);
    g_.changed.notify_all();
    g_.changed.wait(lock, [&] { return g_.open; });
    --g_.inside;
    ++g_.done;
    g_.changed.notify_all();
  }

 private:
  Gate& g_;
};

template <typename Predicate>
bool WaitUntil(Predicate predicate, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The drain observer hears of the end of each burst once, after its last job, and not while
// jobs of the burst still wait.
TEST(WorkerPool, TheDrainObserverIsToldOnceABurstIsDone) {
  Gate g;
  std::vector<int> doneAtDrain;  // jobs done when the observer was told
  WorkerPool<int> pool([&] { return std::make_unique<BlockingWorker>(g); });
  pool.SetDrainObserver([&] {
    std::lock_guard lock(g.mutex);
    doneAtDrain.push_back(g.done);
  });
  ASSERT_EQ(pool.Start(1), 1);
  for (int burst = 1; burst <= 2; ++burst) {
    {
      std::lock_guard lock(g.mutex);
      g.open = false;
    }
    pool.Queue().Push(0);
    // The first job holds the thread while the rest of the burst queues up behind it.
    ASSERT_TRUE(WaitUntil([&] {
      std::lock_guard lock(g.mutex);
      return g.inside == 1;
    }));
    for (int i = 0; i < 4; ++i) pool.Queue().Push(i);
    {
      std::lock_guard lock(g.mutex);
      g.open = true;
    }
    g.changed.notify_all();
    ASSERT_TRUE(WaitUntil([&] {
      std::lock_guard lock(g.mutex);
      return static_cast<int>(doneAtDrain.size()) == burst;
    }));
  }
  pool.Stop();
  EXPECT_EQ(doneAtDrain, (std::vector<int>{5, 10}));
}

// While its threads are busy, a pool grows for the jobs that wait, up to its limit; jobs beyond
// the limit wait in the queue. Once idle, the extra threads end and the pool's own thread stays.
TEST(WorkerPool, GrowsWhileJobsWaitAndShrinksWhenIdle) {
  Gate g;
  WorkerPool<int> pool([&] { return std::make_unique<BlockingWorker>(g); });
  ASSERT_EQ(pool.Start(1, 4, std::chrono::milliseconds(200)), 1);
  EXPECT_EQ(pool.ThreadCount(), 1);
  for (int i = 0; i < 6; ++i) pool.Queue().Push(i);
  {
    std::unique_lock lock(g.mutex);
    ASSERT_TRUE(g.changed.wait_for(lock, std::chrono::seconds(10), [&] { return g.inside == 4; }));
  }
  EXPECT_EQ(pool.ThreadCount(), 4);
  EXPECT_EQ(pool.Queue().Size(), 2u);
  {
    std::lock_guard lock(g.mutex);
    g.open = true;
  }
  g.changed.notify_all();
  EXPECT_TRUE(WaitUntil([&] {
    std::lock_guard lock(g.mutex);
    return g.done == 6;
  }));
  EXPECT_EQ(g.mostInside, 4);
  EXPECT_TRUE(WaitUntil([&] { return pool.ThreadCount() == 1; }));
  // Grown again by the next burst, and stopped with its extra threads running.
  {
    std::lock_guard lock(g.mutex);
    g.open = false;
  }
  for (int i = 0; i < 3; ++i) pool.Queue().Push(i);
  {
    std::unique_lock lock(g.mutex);
    ASSERT_TRUE(g.changed.wait_for(lock, std::chrono::seconds(10), [&] { return g.inside == 3; }));
    g.open = true;
  }
  g.changed.notify_all();
  pool.Stop();
  EXPECT_EQ(pool.ThreadCount(), 0);
  EXPECT_EQ(pool.RunningCount(), 0);
}

// A pool launched at its first job has no thread until a job comes; then its own thread starts
// (and stays however long it idles), with extra ones for the jobs it cannot take.
TEST(WorkerPool, APoolLaunchedAtItsFirstJobStartsItsThreadsThen) {
  Gate g;
  WorkerPool<int> pool([&] { return std::make_unique<BlockingWorker>(g); });
  ASSERT_EQ(pool.Start(1, 3, std::chrono::milliseconds(100), PoolLaunch::kAtFirstJob), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(pool.ThreadCount(), 0);
  for (int i = 0; i < 2; ++i) pool.Queue().Push(i);
  {
    std::unique_lock lock(g.mutex);
    ASSERT_TRUE(g.changed.wait_for(lock, std::chrono::seconds(10), [&] { return g.inside == 2; }));
    g.open = true;
  }
  g.changed.notify_all();
  EXPECT_GE(pool.ThreadCount(), 2);
  EXPECT_TRUE(WaitUntil([&] { return pool.ThreadCount() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(pool.ThreadCount(), 1);  // its own thread stays
  pool.Queue().Push(3);
  EXPECT_TRUE(WaitUntil([&] {
    std::lock_guard lock(g.mutex);
    return g.done == 3;
  }));
  EXPECT_EQ(pool.ThreadCount(), 1);
  pool.Stop();
  EXPECT_EQ(pool.ThreadCount(), 0);
}

// A job pushed while the only thread is busy runs at once on a new thread, not after the busy
// one; a pool without a limit above its own threads never grows.
TEST(WorkerPool, AJobBehindABusyThreadDoesNotWait) {
  for (const int limit : {2, 0}) {
    Gate g;
    WorkerPool<int> pool([&] { return std::make_unique<BlockingWorker>(g); });
    pool.Start(1, limit);
    pool.Queue().Push(1);
    pool.Queue().Push(2);
    std::unique_lock lock(g.mutex);
    const bool both = g.changed.wait_for(lock, std::chrono::milliseconds(limit ? 10000 : 300),
                                         [&] { return g.inside == 2; });
    EXPECT_EQ(both, limit == 2) << limit;
    g.open = true;
    lock.unlock();
    g.changed.notify_all();
    pool.Stop();
    EXPECT_EQ(g.mostInside, limit == 2 ? 2 : 1);
  }
}

// With a helper delay, quick jobs all run on the first thread, one after another, while the
// second waits; a job that keeps the first thread busy lets the second take the next one.
TEST(WorkerPool, AHelperThreadJoinsOnlyWhenAJobHoldsUpTheFirst) {
  struct SleepyWorker : JobWorker<int> {
    explicit SleepyWorker(Recorder& into) : recorder(into) {}
    void Handle(int& job) override {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::lock_guard<std::mutex> lock(recorder.mutex);
      recorder.jobs.insert(job);
      recorder.threads.insert(std::this_thread::get_id());
    }
    Recorder& recorder;
  };
  Recorder quick;
  WorkerPool<int> pool([&] { return std::make_unique<SleepyWorker>(quick); });
  pool.SetHelperDelay(std::chrono::seconds(5));
  ASSERT_EQ(pool.Start(2), 2);
  for (int i = 0; i < 50; ++i) pool.Queue().Push(i);
  EXPECT_TRUE(WaitUntil([&] {
    std::lock_guard lock(quick.mutex);
    return quick.jobs.size() == 50u;
  }));
  pool.Stop();  // the helper waits for jobs: it is woken to end
  EXPECT_EQ(quick.threads.size(), 1u);

  Gate g;
  WorkerPool<int> held([&] { return std::make_unique<BlockingWorker>(g); });
  held.SetHelperDelay(std::chrono::milliseconds(50));
  ASSERT_EQ(held.Start(2), 2);
  for (int i = 0; i < 3; ++i) held.Queue().Push(i);
  {
    std::unique_lock lock(g.mutex);
    ASSERT_TRUE(g.changed.wait_for(lock, std::chrono::seconds(10), [&] { return g.inside == 2; }));
    g.open = true;
  }
  g.changed.notify_all();
  EXPECT_TRUE(WaitUntil([&] {
    std::lock_guard lock(g.mutex);
    return g.done == 3;
  }));
  held.Stop();
  EXPECT_EQ(g.mostInside, 2);
}

// The kernel's count of a thread's voluntary sleeps, and whether it is asleep now.
long SleepsOf(pid_t tid) {
  std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  }
  return -1;
}
bool Asleep(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'S';
}

// Bursts of quick jobs, each over well before the helper delay, never wake the helper: it sleeps
// through them however often they come.
TEST(WorkerPool, BurstsOfQuickJobsLeaveTheHelperAsleep) {
  struct TidWorker : JobWorker<int> {
    TidWorker(Recorder& into, std::set<pid_t>& tids) : recorder(into), handled(tids) {}
    void Handle(int& job) override {
      std::lock_guard<std::mutex> lock(recorder.mutex);
      recorder.jobs.insert(job);
      handled.insert(::gettid());
    }
    Recorder& recorder;
    std::set<pid_t>& handled;  // under the recorder's lock
  };
  std::set<pid_t> handled;
  std::mutex tidsMutex;
  std::vector<pid_t> tids;
  Recorder r;
  WorkerPool<int> pool([&] {
    std::lock_guard<std::mutex> lock(tidsMutex);
    tids.push_back(::gettid());
    return std::make_unique<TidWorker>(r, handled);
  });
  pool.SetHelperDelay(std::chrono::milliseconds(200));
  ASSERT_EQ(pool.Start(2), 2);
  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard<std::mutex> lock(tidsMutex);
    return tids.size() == 2 && Asleep(tids[0]) && Asleep(tids[1]);
  }));
  const std::map<pid_t, long> before{{tids[0], SleepsOf(tids[0])}, {tids[1], SleepsOf(tids[1])}};
  for (int burst = 0; burst < 5; ++burst) {
    for (int i = 0; i < 20; ++i) pool.Queue().Push(burst * 20 + i);
    EXPECT_TRUE(WaitUntil([&] {
      std::lock_guard lock(r.mutex);
      return r.jobs.size() == static_cast<size_t>(burst + 1) * 20;
    }));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // past the delay of the last burst
  {
    std::lock_guard lock(r.mutex);
    ASSERT_EQ(handled.size(), 1u);
  }
  const pid_t lead = *handled.begin();
  const pid_t helper = lead == tids[0] ? tids[1] : tids[0];
  EXPECT_EQ(SleepsOf(helper), before.at(helper));
  EXPECT_GT(SleepsOf(lead), before.at(lead));  // the lead slept between the bursts
  pool.Stop();
}

// A helper waiting for the first thread to be held up ends when the pool stops; and when the
// first thread's worker cannot start, the helpers take every job.
TEST(WorkerPool, HelpersStopPromptlyAndStandInForAFirstThreadThatEnded) {
  Gate g;
  WorkerPool<int> stopping([&] { return std::make_unique<BlockingWorker>(g); });
  stopping.SetHelperDelay(std::chrono::hours(1));
  ASSERT_EQ(stopping.Start(2), 2);
  for (int i = 0; i < 3; ++i) stopping.Queue().Push(i);
  {
    std::unique_lock lock(g.mutex);
    ASSERT_TRUE(g.changed.wait_for(lock, std::chrono::seconds(10), [&] { return g.inside == 1; }));
    // The helper stays out: its first look at the first thread is an hour away.
    EXPECT_FALSE(g.changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return g.inside == 2; }));
    g.open = true;
  }
  stopping.RequestStop();
  g.changed.notify_all();
  stopping.Stop();  // returns although the helper's next look is an hour away
  EXPECT_EQ(g.mostInside, 1);

  // Which thread builds its worker first is up to the scheduler: over several pools, the first
  // thread's worker is the refused one in some of them.
  for (int round = 0; round < 10; ++round) {
    Recorder r;
    std::atomic<int> built{0};
    WorkerPool<int> pool([&]() -> std::unique_ptr<JobWorker<int>> {
      if (built++ == 0) return std::make_unique<RefusingWorker>();
      return std::make_unique<RecordingWorker>(r);
    });
    pool.SetHelperDelay(std::chrono::hours(1));
    ASSERT_EQ(pool.Start(2), 2);
    for (int i = 0; i < 5; ++i) pool.Queue().Push(i);
    EXPECT_TRUE(WaitUntil([&] {
      std::lock_guard lock(r.mutex);
      return r.jobs.size() == 5u;
    })) << round;
    pool.Stop();
  }
}

// Pushes from many threads while the pool grows, shrinks and stops.
TEST(WorkerPool, GrowingUnderConcurrentPushesRunsEveryJobOnce) {
  Recorder r;
  WorkerPool<int> pool([&] { return std::make_unique<RecordingWorker>(r); });
  pool.Start(1, 8, std::chrono::milliseconds(1));
  std::vector<std::thread> pushers;
  for (int p = 0; p < 4; ++p) {
    pushers.emplace_back([&, p] {
      for (int i = 0; i < 500; ++i) {
        pool.Queue().Push(p * 1000 + i);
        if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  for (auto& t : pushers) t.join();
  EXPECT_TRUE(WaitUntil([&] {
    std::lock_guard lock(r.mutex);
    return r.jobs.size() == 2000u;
  }));
  pool.Stop();
  EXPECT_EQ(r.jobs.size(), 2000u);
  EXPECT_EQ(std::set<int>(r.jobs.begin(), r.jobs.end()).size(), 2000u);
}

}  // namespace
}  // namespace velmora::engine
