#pragma once
// A pool of worker threads over one job queue. Each thread builds its own worker object, which
// keeps whatever per-thread state its jobs need (for example cached plug-in objects), and takes
// jobs until the pool is asked to stop. Idle threads sleep on the queue; they do not poll.
// Stopping lets every thread finish its current job and joins it: no thread is ever killed, so
// every job must bound its own work (network exchanges and plug-in calls have deadlines).

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "protocol/records/list_type.h"
#include "service/engine/sync/record_queue.h"

namespace velmora::engine {

// The number of a list's pool: the list's own number.
constexpr int PoolOf(records::ListType list) { return static_cast<int>(list); }

// Pool numbers; the number also indexes the engine's queue references.
enum PoolNumber : int {
  kPoolIcmp = PoolOf(records::ListType::kIcmp),
  kPoolHttp = PoolOf(records::ListType::kHttp),
  kPoolFtp = PoolOf(records::ListType::kFtp),
  kPoolPop3 = PoolOf(records::ListType::kPop3),
  kPoolImap = PoolOf(records::ListType::kImap),
  kPoolSmtp = PoolOf(records::ListType::kSmtp),
  kPoolIpDetection = PoolOf(records::ListType::kIpDetection),
  kPoolDdns = PoolOf(records::ListType::kDdns),
  kPoolNotification = PoolOf(records::ListType::kNotification),
  kPoolServiceTasks = 10,
  kPoolHaLink = 11,
};

template <typename Job>
class JobWorker {
 public:
  virtual ~JobWorker() = default;
  // Runs once on the worker's thread before its first job; false ends the thread.
  virtual bool Init() { return true; }
  virtual void Handle(Job& job) = 0;
  // Waits for the next job until `stop()` holds; false when stopping. A worker that also waits
  // on something of its own (a socket) overrides it.
  virtual bool WaitForJob(RecordQueue<Job>& queue, Job& out, const std::function<bool()>& stop) {
    return queue.WaitPop(out, stop);
  }
};

template <typename Job>
class WorkerPool {
 public:
  using WorkerFactory = std::function<std::unique_ptr<JobWorker<Job>>()>;
  // Told about a job that ended with an exception; the thread goes on with the next job.
  using FailureReporter = std::function<void(const std::string& what)>;

  explicit WorkerPool(WorkerFactory factory, FailureReporter onFailure = {})
      : factory_(std::move(factory)), onFailure_(std::move(onFailure)) {}
  ~WorkerPool() { Stop(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts `count` threads; a thread that cannot be created is skipped. Returns the number
  // started.
  int Start(int count) {
    int started = 0;
    for (int i = 0; i < count; ++i) {
      try {
        threads_.emplace_back([this] { ThreadMain(); });
        ++started;
      } catch (const std::system_error&) {
      }
    }
    return started;
  }

  // Asks the threads to end after their current job; returns at once. Jobs not yet taken stay
  // in the queue.
  void RequestStop() {
    stop_ = true;
    queue_.Wake();
  }

  // Asks the threads to end and waits for each of them.
  void Stop() {
    RequestStop();
    for (auto& t : threads_) {
      if (t.joinable()) t.join();
    }
    threads_.clear();
  }

  RecordQueue<Job>& Queue() { return queue_; }
  int RunningCount() const { return running_.load(); }

 private:
  void ThreadMain() {
    ++running_;
    {
      std::unique_ptr<JobWorker<Job>> worker = factory_ ? factory_() : nullptr;
      if (worker && worker->Init()) {
        Job job{};
        const std::function<bool()> stopping = [this] { return stop_.load(); };
        while (worker->WaitForJob(queue_, job, stopping)) {
          try {
            worker->Handle(job);
          } catch (const std::exception& e) {
            if (onFailure_) onFailure_(e.what());
          } catch (...) {
            if (onFailure_) onFailure_("unknown failure");
          }
          job = Job{};
        }
      }
    }
    --running_;
  }

  WorkerFactory factory_;
  FailureReporter onFailure_;
  RecordQueue<Job> queue_;
  std::atomic<bool> stop_{false};
  std::atomic<int> running_{0};
  std::vector<std::thread> threads_;
};

}  // namespace velmora::engine
