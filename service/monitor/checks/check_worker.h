#pragma once
// The worker of the six check pools. One job probes one check's server: a check without a target
// stores "no result"; otherwise the probe's answer becomes OK or failed, raises the kind's events
// measured against the status stored before, logs a failure and, on a standby, asks for a
// fail-over when the check is a trigger. The status is stored and sent to every console.
// What differs between the kinds comes from the kind's table row and the probe it is given.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "service/engine/core/monitor_engine.h"
#include "service/engine/pools/worker_pool.h"
#include "protocol/records/record_ids.h"
#include "service/monitor/checks/check_kind.h"

namespace velmora::checks {

// The facts of one probed check that its result is reported with.
struct ProbedCheck {
  uint32_t storedStatus = records::kCheckNoResult;  // before this job
  uint32_t newStatus = records::kCheckNoResult;
  std::string target;
  bool failoverTrigger = false;
  uint32_t failoverKey = 0;
};

// Raises the events of a probe's result, logs a failure and asks for a fail-over where it is due.
void ReportProbeResult(engine::MonitorEngine& engine, const CheckKind& kind, const ProbedCheck& check);
// Marks the lists changed and sends {id, status} to every connected console.
void PublishStatus(engine::MonitorEngine& engine, const CheckKind& kind, uint32_t checkId, uint32_t status);

template <typename Record>
class CheckWorker final : public engine::JobWorker<engine::ItemEntry<Record>> {
 public:
  // Probes the server of a check with the check's own settings; true when it answered as its kind
  // expects. Runs with no lock held.
  using Probe = std::function<bool(const Record& check, const std::string& target)>;

  CheckWorker(engine::MonitorEngine& engine, records::ListType list, Probe probe)
      : engine_(engine), kind_(KindOf(list)), probe_(std::move(probe)) {}

  void Handle(engine::ItemEntry<Record>& job) override {
    if (!job.record) return;
    Record& check = *job.record;
    uint32_t status = records::kCheckNoResult;
    // An unset and an empty target are both missing.
    if (std::optional<std::string> target = check.CopyTarget(); target && !target->empty()) {
      status = probe_(check, *target) ? records::kCheckOk : records::kCheckFailed;
      ReportProbeResult(engine_, kind_,
                        ProbedCheck{check.GetStatus(), status, std::move(*target), check.GetFailoverTrigger(),
                                    check.GetFailoverKey()});
    }
    check.SetStatus(status);
    PublishStatus(engine_, kind_, job.id, status);
  }

 private:
  engine::MonitorEngine& engine_;
  const CheckKind& kind_;
  Probe probe_;
};

}  // namespace velmora::checks
