#pragma once
// A pool of worker threads over one job queue. Each thread builds its own worker object, which
// keeps whatever per-thread state its jobs need (for example cached plug-in objects), and takes
// jobs until the pool is asked to stop. Idle threads sleep on the queue; they do not poll.
// A pool may grow: when a job arrives and no thread is free to take it, another thread starts,
// up to the pool's limit; such an extra thread ends after kExtraThreadIdleTime without a job, so
// an idle pool keeps only its own threads. A pool whose work may never come (a check kind without
// checks) can start its own threads at its first job instead of at once.
// A pool may also keep its own threads after the first as helpers (SetHelperDelay): quick jobs
// then run one after another on the first thread, and a helper joins in only when a job keeps
// that thread busy. The helpers sleep on an alarm (a kernel timer) that is set only while the
// first thread is on a job and others wait, for the moment that job has lasted the delay: a
// burst of quick jobs sets it once and clears it once, and wakes no helper.
// Stopping lets every thread finish its current job and joins it: no thread is ever killed, so
// every job must bound its own work (network exchanges and plug-in calls have deadlines).

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/service/monotonic_alarm.h"
#include "platform/service/wake_event.h"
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

// How long an extra thread of a growing pool waits for a job before it ends.
inline constexpr std::chrono::milliseconds kExtraThreadIdleTime{5000};

// When a pool's own threads start: at Start, or when its first job arrives.
enum class PoolLaunch { kAtStart, kAtFirstJob };

template <typename Job>
class WorkerPool {
 public:
  using WorkerFactory = std::function<std::unique_ptr<JobWorker<Job>>()>;
  // Told about a job that ended with an exception; the thread goes on with the next job.
  using FailureReporter = std::function<void(const std::string& what)>;

  explicit WorkerPool(WorkerFactory factory, FailureReporter onFailure = {})
      : factory_(std::move(factory)), onFailure_(std::move(onFailure)) {
    queue_.SetPushObserver([this](size_t unserved) { Grow(unserved); });
  }
  ~WorkerPool() { Stop(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts `count` threads, which stay until the pool stops; a thread that cannot be created is
  // skipped. With `maxThreads` above `count`, extra threads start while jobs wait with no thread
  // free, up to `maxThreads` in all, each ending after `idleTime` without a job. With
  // PoolLaunch::kAtFirstJob the `count` threads start when the first job arrives. Call once.
  // Returns the number started.
  int Start(int count, int maxThreads = 0, std::chrono::milliseconds idleTime = kExtraThreadIdleTime,
            PoolLaunch launch = PoolLaunch::kAtStart) {
    std::lock_guard<std::mutex> lock(threadsMutex_);
    maxThreads_ = std::max(count, maxThreads);
    idleTime_ = idleTime;
    if (launch == PoolLaunch::kAtFirstJob) {
      unlaunched_ = count;
      return 0;
    }
    return StartOwnThreadsLocked(count);
  }

  // Makes every own thread after the first a helper of the first: it takes a job only while the
  // first thread has been on one job for at least `delay`. Two threads taking turns at quick jobs
  // cost more CPU time than one thread doing them in a row (each wake-up, lock and socket is
  // shared between processors), so they do; a slow job still holds back the others for no longer
  // than `delay`. Set before Start. Without a kernel timer for the alarm the pool runs no
  // helpers: its first thread does every job.
  void SetHelperDelay(std::chrono::milliseconds delay) {
    helperDelay_ = delay;
    if (delay.count() <= 0 || alarm_) return;
    alarm_.emplace();
    stopEvent_.emplace();
  }

  // Asks the threads to end after their current job; returns at once. Jobs not yet taken stay
  // in the queue.
  void RequestStop() {
    stop_ = true;
    queue_.Wake();
    if (stopEvent_) stopEvent_->Signal();  // stays readable: helpers never drain it
  }

  // Asks the threads to end and waits for each of them.
  void Stop() {
    RequestStop();
    std::vector<Thread> threads;
    {
      std::lock_guard<std::mutex> lock(threadsMutex_);
      threads.swap(threads_);  // no thread starts once stop_ is set
    }
    for (auto& t : threads) {
      if (t.thread.joinable()) t.thread.join();
    }
  }

  // Told on the worker's thread after each job it handled (whatever its outcome). Set before
  // Start.
  void SetJobObserver(std::function<void()> observer) { jobObserver_ = std::move(observer); }
  // Told on a worker's thread when, after its job, no job waits: the end of a burst of jobs
  // (a round of updates). Set before Start.
  void SetDrainObserver(std::function<void()> observer) { drainObserver_ = std::move(observer); }

  RecordQueue<Job>& Queue() { return queue_; }
  // Threads that have built their worker and not yet ended.
  int RunningCount() const { return running_.load(); }
  // Threads started and not yet ended, extra ones included.
  int ThreadCount() const { return live_.load(); }

 private:
  struct Thread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };

  // What a thread is to the pool: one of its own (the first of which others may help), a helper
  // of the first, or an extra thread that ends when idle.
  enum class Role { kOwn, kLead, kHelper, kExtra };

  using SteadyClock = std::chrono::steady_clock;

  // Whether the lead thread has been on its current job for the helper delay; a lead that has
  // ended (its worker could not start) leaves every job to the helpers.
  bool LeadIsHeldUp() const {
    const int64_t since = leadBusySince_.load();
    if (since == kLeadIdle) return false;
    return since == kLeadEnded ||
           SteadyClock::now().time_since_epoch().count() - since >= std::chrono::nanoseconds(helperDelay_).count();
  }

  // Whether helpers have an alarm to sleep on and a stop event to end on.
  bool HasAlarm() const { return alarm_ && alarm_->IsValid() && stopEvent_ && stopEvent_->IsValid(); }
  // Sets the helpers' alarm for the moment the lead's current job has lasted the helper delay,
  // unless it is set already, the lead is idle or no job waits. An ended lead leaves the jobs to
  // the helpers at once.
  void ArmAlarmIfWanted() {
    if (!HasAlarm()) return;
    std::lock_guard<std::mutex> lock(alarmMutex_);
    if (alarmArmed_) return;
    const int64_t since = leadBusySince_.load();
    if (since == kLeadIdle || queue_.Size() == 0) return;
    const SteadyClock::time_point due =
        since == kLeadEnded ? SteadyClock::now() : SteadyClock::time_point(SteadyClock::duration(since)) + helperDelay_;
    alarmArmed_ = alarm_->Set(due);
  }
  // Clears the alarm once the lead finds no job waiting.
  void DisarmAlarmWhenIdle() {
    if (!HasAlarm()) return;
    std::lock_guard<std::mutex> lock(alarmMutex_);
    if (!alarmArmed_ || queue_.Size() > 0) return;
    alarm_->Clear();
    alarmArmed_ = false;
  }

  // A helper's wait: takes a job while the lead is held up; otherwise sleeps until the alarm
  // fires or the pool stops. False when stopping.
  bool HelperWaitForJob(Job& job) {
    const std::function<bool()> leadIsHeldUp = [this] { return LeadIsHeldUp(); };
    for (;;) {
      if (stop_) return false;
      if (queue_.PopWhen(job, leadIsHeldUp)) {
        ArmAlarmIfWanted();  // for another helper, when jobs still wait
        return true;
      }
      ArmAlarmIfWanted();
      pollfd fds[2] = {{alarm_->Handle(), POLLIN, 0}, {stopEvent_->Handle(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return false;
      if (alarm_->Drain()) {
        std::lock_guard<std::mutex> lock(alarmMutex_);
        alarmArmed_ = false;
      }
    }
  }

  // Starts extra threads for jobs that no waiting thread will take, within the limit.
  void Grow(size_t unserved) {
    ArmAlarmIfWanted();  // the lead is busy: a helper may be wanted
    std::vector<Thread> ended;
    {
      std::lock_guard<std::mutex> lock(threadsMutex_);
      // Extra threads that have ended are joined (outside the lock) as new ones start.
      auto keep = std::partition(threads_.begin(), threads_.end(), [](const Thread& t) { return !t.ended->load(); });
      std::move(keep, threads_.end(), std::back_inserter(ended));
      threads_.erase(keep, threads_.end());
      // The pool's own threads first, when they wait for its first job.
      const int launched = StartOwnThreadsLocked(std::exchange(unlaunched_, 0));
      unserved -= std::min(unserved, static_cast<size_t>(launched));
      for (; unserved > 0 && live_.load() < maxThreads_; --unserved) {
        if (!StartThreadLocked(Role::kExtra)) break;
      }
    }
    for (auto& t : ended) t.thread.join();
  }

  int StartOwnThreadsLocked(int count) {
    int started = 0;
    const bool helped = helperDelay_.count() > 0;
    if (helped && !HasAlarm()) count = std::min(count, 1);
    for (int i = 0; i < count; ++i) {
      const Role role = !helped ? Role::kOwn : (started == 0 ? Role::kLead : Role::kHelper);
      started += StartThreadLocked(role) ? 1 : 0;
    }
    return started;
  }

  bool StartThreadLocked(Role role) {
    if (stop_) return false;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    try {
      ++live_;
      threads_.push_back(Thread{std::thread([this, role, ended] {
                                  ThreadMain(role);
                                  --live_;
                                  ended->store(true);
                                }),
                                ended});
      return true;
    } catch (const std::system_error&) {
      --live_;
      return false;
    }
  }

  void ThreadMain(Role role) {
    ++running_;
    {
      std::unique_ptr<JobWorker<Job>> worker = factory_ ? factory_() : nullptr;
      if (worker && worker->Init()) {
        Job job{};
        const std::function<bool()> stopping = [this] { return stop_.load(); };
        for (;;) {
          if (role == Role::kExtra) {
            // An extra thread takes jobs from the queue itself and ends when none comes.
            if (queue_.WaitPopFor(job, stopping, idleTime_) != RecordQueue<Job>::Waited::kTaken) break;
          } else if (role == Role::kHelper) {
            if (!HelperWaitForJob(job)) break;
          } else if (!worker->WaitForJob(queue_, job, stopping)) {
            break;
          }
          if (role == Role::kLead) {
            leadBusySince_.store(SteadyClock::now().time_since_epoch().count());
            ArmAlarmIfWanted();
          }
          try {
            worker->Handle(job);
          } catch (const std::exception& e) {
            if (onFailure_) onFailure_(e.what());
          } catch (...) {
            if (onFailure_) onFailure_("unknown failure");
          }
          if (role == Role::kLead) {
            leadBusySince_.store(kLeadIdle);
            DisarmAlarmWhenIdle();
          }
          job = Job{};
          if (jobObserver_) jobObserver_();
          if (drainObserver_ && queue_.Size() == 0) drainObserver_();
        }
      }
    }
    if (role == Role::kLead) {
      leadBusySince_.store(kLeadEnded);
      ArmAlarmIfWanted();  // the jobs waiting now go to the helpers
    }
    --running_;
  }

  WorkerFactory factory_;
  FailureReporter onFailure_;
  std::function<void()> jobObserver_;
  std::function<void()> drainObserver_;
  RecordQueue<Job> queue_;
  std::atomic<bool> stop_{false};
  std::atomic<int> running_{0};
  std::atomic<int> live_{0};
  std::mutex threadsMutex_;
  int maxThreads_ = 0;
  int unlaunched_ = 0;  // own threads that start with the first job
  std::chrono::milliseconds idleTime_ = kExtraThreadIdleTime;
  std::chrono::milliseconds helperDelay_{0};
  // When the lead thread took its current job (steady clock, ns), kLeadIdle or kLeadEnded.
  static constexpr int64_t kLeadIdle = INT64_MIN;
  static constexpr int64_t kLeadEnded = INT64_MIN + 1;
  std::atomic<int64_t> leadBusySince_{kLeadIdle};
  // When the pool has helpers: their alarm, and their stop event (signalled once by RequestStop).
  std::optional<service::MonotonicAlarm> alarm_;
  std::optional<service::WakeEvent> stopEvent_;
  std::mutex alarmMutex_;
  bool alarmArmed_ = false;
  std::vector<Thread> threads_;
};

}  // namespace velmora::engine
