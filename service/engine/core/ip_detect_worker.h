#pragma once
// The worker of the IP detection pool: runs a method's address source, compares the address
// with the IP cache and, when it is new, stores it, queues the updates of the accounts that
// publish it, raises "New IP detected" and logs it. A failure raises "IP detection failed" and
// is logged. Every result goes to the connected consoles.

#include <string>

#include "plugins/common/plugin_interfaces.h"
#include "service/engine/core/configured_plugins.h"
#include "service/engine/core/monitor_engine.h"
#include "service/engine/pools/worker_pool.h"

namespace velmora::engine {

class IpDetectWorker : public JobWorker<DetectionJob> {
 public:
  explicit IpDetectWorker(MonitorEngine& engine) : engine_(engine) {}
  ~IpDetectWorker() override { plugins_.ReleaseAll(); }
  void Handle(DetectionJob& job) override;

 private:
  void Run(DetectionJob& job);
  MonitorEngine& engine_;
  ConfiguredPlugins<plugins::IIPSource, IpDetectionMethod> plugins_;
};

}  // namespace velmora::engine
