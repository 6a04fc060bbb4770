#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <stdexcept>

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

}  // namespace
}  // namespace velmora::engine
