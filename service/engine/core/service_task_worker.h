#pragma once
// The worker of the service-task pool: log upkeep with a report of the log size, the version
// check and the operating-system version, each answering the console session that asked (or
// every console, for the timer's own log upkeep).

#include "service/engine/core/jobs.h"
#include "service/engine/core/monitor_engine.h"
#include "service/engine/pools/worker_pool.h"

namespace velmora::engine {

class ServiceTaskWorker : public JobWorker<ServiceTask> {
 public:
  explicit ServiceTaskWorker(MonitorEngine& engine) : engine_(engine) {}
  void Handle(ServiceTask& task) override;

 private:
  void LogUpkeep(const ServiceTask& task);
  MonitorEngine& engine_;
};

}  // namespace velmora::engine
