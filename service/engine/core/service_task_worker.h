#pragma once
// The worker of the service-task pool: log upkeep with a report of the log size, the version
// check and the operating-system version, each answering the console session that asked (or
// every console, for the timer's own log upkeep).

#include "service/engine/core/jobs.h"
#include "service/engine/core/monitor_engine.h"
#include "service/engine/core/os_kind.h"
#include "service/engine/core/version_check.h"
#include "service/engine/pools/worker_pool.h"

namespace velmora::engine {

class ServiceTaskWorker : public JobWorker<ServiceTask> {
 public:
  // `osKind` records what the operating-system task learns (none: nothing is recorded); `fetch`
  // fetches the version server's page (none: a configured check always fails).
  explicit ServiceTaskWorker(MonitorEngine& engine, OsKind* osKind = nullptr, PageFetcher fetch = {})
      : engine_(engine), osKind_(osKind), fetch_(std::move(fetch)) {}
  void Handle(ServiceTask& task) override;

 private:
  void LogUpkeep(const ServiceTask& task);
  void CheckVersion(const ServiceTask& task);
  void ReportOsVersion(const ServiceTask& task);

  MonitorEngine& engine_;
  OsKind* osKind_;
  PageFetcher fetch_;
};

}  // namespace velmora::engine
