#pragma once
// The checks that the threads of one check pool are probing right now. A check is never probed
// twice at once: a job for a check that is being probed waits for that probe instead, and the
// thread that probes it takes the job next, so one check's results (and events) come one after
// the other, in order. While a check is being probed one job for it waits at most: a second one
// would only repeat it.

#include <map>
#include <mutex>
#include <optional>

namespace velmora::checks {

template <typename Job>
class RunningChecks {
 public:
  // True when the caller may probe the job's check now (it is then marked running); otherwise
  // the job is left for the thread that probes the check.
  bool Enter(const Job& job) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = running_.try_emplace(job.record.get());
    if (!inserted && !it->second) it->second = job;
    return inserted;
  }

  // Called after a probe of `job`'s check: true with the job that waited for it in `job`, or
  // false when none waited (the check is then no longer running).
  bool Next(Job& job) {
    std::lock_guard lock(mutex_);
    auto it = running_.find(job.record.get());
    if (it == running_.end()) return false;
    if (!it->second) {
      running_.erase(it);
      return false;
    }
    job = std::move(*it->second);
    it->second.reset();
    return true;
  }

  // Marks `job`'s check as no longer running after a probe that ended abnormally; a job that
  // waited for it is dropped.
  void Leave(const Job& job) {
    std::lock_guard lock(mutex_);
    running_.erase(job.record.get());
  }

 private:
  std::mutex mutex_;
  // The checks being probed (by their record), each with the job that waits for it, if any.
  std::map<const void*, std::optional<Job>> running_;
};

}  // namespace velmora::checks
