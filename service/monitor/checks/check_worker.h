#pragma once
// The worker of the six check pools. One job probes one check's server: a check without a target
// stores "no result"; otherwise a probe that the target passed or failed becomes OK or failed,
// raises the kind's events measured against the status stored before, logs a failure with its
// cause and, on a standby, asks for a fail-over when the check is a trigger; the status is stored
// and sent to every console. A probe that could not run (this machine's failure, not the
// target's) is logged with its cause and leaves the check as it was, until kRunsNotMadeForError
// such runs come in a row: from then on the check's status is "Error!" (stored and sent), the
// kind's "failed" event is raised once when it turns so, and no fail-over is asked for; the next
// run that can be made gives the check its real status again. A probe cut short by the service's
// stop leaves no trace. The workers of one pool share its
// RunningChecks, so a check is probed by one thread at a time.
// What differs between the kinds comes from the kind's table row and the probe it is given.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "service/engine/core/monitor_engine.h"
#include "service/engine/pools/worker_pool.h"
#include "service/monitor/pair/pair_role.h"
#include "protocol/records/record_ids.h"
#include "service/monitor/checks/check_kind.h"
#include "service/monitor/checks/running_checks.h"
#include "service/monitor/probes/probe_result.h"

namespace velmora::checks {

// Runs in a row that could not be made after which a check shows "Error!": one or two may be a
// passing hitch of this machine, three are not.
inline constexpr uint32_t kRunsNotMadeForError = 3;

// The facts of one probed check that its result is reported with.
struct ProbedCheck {
  uint32_t storedStatus = records::kCheckNoResult;  // before this job
  uint32_t newStatus = records::kCheckNoResult;
  std::string target;
  bool failoverTrigger = false;
  uint32_t failoverKey = 0;
  std::string cause;  // why it failed
};

// Raises the events of a probe's result, logs a failure and asks for a fail-over where it is due.
void ReportProbeResult(engine::MonitorEngine& engine, pair::PairRole& pair, const CheckKind& kind,
                       const ProbedCheck& check);
// Logs a probe that could not run, with its cause. When the run turned the check to "Error!"
// (`turnedError`), the line says so and the kind's "failed" event is raised.
void ReportProbeNotRun(engine::MonitorEngine& engine, const CheckKind& kind, const std::string& target,
                       const probes::ProbeResult& result, bool turnedError);
// Sends {id, status} to every connected console.
void PublishStatus(engine::MonitorEngine& engine, const CheckKind& kind, uint32_t checkId, uint32_t status);

template <typename Record>
class CheckWorker final : public engine::JobWorker<engine::ItemEntry<Record>> {
 public:
  using Job = engine::ItemEntry<Record>;
  // Probes the server of a check with the check's own settings. Runs with no lock held.
  using Probe = std::function<probes::ProbeResult(const Record& check, const std::string& target)>;

  CheckWorker(engine::MonitorEngine& engine, pair::PairRole& pair, records::ListType list, Probe probe,
              std::shared_ptr<RunningChecks<Job>> running = std::make_shared<RunningChecks<Job>>())
      : engine_(engine), pair_(pair), kind_(KindOf(list)), probe_(std::move(probe)), running_(std::move(running)) {}

  void Handle(Job& job) override {
    if (!job.record) return;
    if (!running_->Enter(job)) return;  // the thread probing this check takes the job after its probe
    try {
      do {
        Run(job);
      } while (running_->Next(job));
    } catch (...) {
      running_->Leave(job);  // the check may be probed again
      throw;
    }
  }

 private:
  void Run(Job& job) {
    Record& check = *job.record;
    std::optional<std::string> target = check.CopyTarget();
    // An unset and an empty target are both missing.
    if (!target || target->empty()) {
      check.ClearRunsNotMade();
      Store(job, records::kCheckNoResult);
      return;
    }
    const probes::ProbeResult result = probe_(check, *target);
    if (result.kind == probes::ProbeKind::kStopped) return;
    if (result.NotRun()) {
      const bool error = check.CountRunNotMade() >= kRunsNotMadeForError;
      const bool turnsError = error && check.GetStatus() != records::kCheckError;
      ReportProbeNotRun(engine_, kind_, *target, result, turnsError);
      if (error) Store(job, records::kCheckError);
      return;
    }
    check.ClearRunsNotMade();
    const uint32_t status = result.Passed() ? records::kCheckOk : records::kCheckFailed;
    ReportProbeResult(engine_, pair_, kind_,
                      ProbedCheck{check.GetStatus(), status, std::move(*target), check.GetFailoverTrigger(),
                                  check.GetFailoverKey(), result.cause});
    Store(job, status);
  }

  void Store(const Job& job, uint32_t status) {
    // The list file holds the status: only a new one is written at the next save tick.
    if (job.record->GetStatus() != status) {
      job.record->SetStatus(status);
      engine_.Context().listsChanged.Set(kind_.list);
    }
    PublishStatus(engine_, kind_, job.id, status);
  }

  engine::MonitorEngine& engine_;
  pair::PairRole& pair_;
  const CheckKind& kind_;
  Probe probe_;
  std::shared_ptr<RunningChecks<Job>> running_;
};

}  // namespace velmora::checks
