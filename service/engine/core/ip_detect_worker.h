#pragma once
// The worker of the IP detection pool: runs a method's address source, compares the address
// with the IP cache and, when it is new, stores it, queues the updates of the accounts that
// publish it, raises "New IP detected" and logs it. A failure raises "IP detection failed" and
// is logged. Every result goes to the connected consoles.
// A look that finds the address already known changes nothing the service's timers wait for;
// any other outcome (a new address, a failure, a plug-in object made or reset) is told to
// `onWork`, so that an idle service wakes its timers only when a look gave them something to do.

#include <functional>
#include <string>

#include "plugins/common/plugin_interfaces.h"
#include "service/engine/core/configured_plugins.h"
#include "service/engine/core/monitor_engine.h"
#include "service/engine/pools/worker_pool.h"

namespace velmora::engine {

class IpDetectWorker : public JobWorker<DetectionJob> {
 public:
  explicit IpDetectWorker(MonitorEngine& engine, std::function<void()> onWork = {})
      : engine_(engine), onWork_(std::move(onWork)) {}
  ~IpDetectWorker() override { plugins_.ReleaseAll(); }
  void Handle(DetectionJob& job) override;

 private:
  // True when the look changed nothing but the consoles' view: the address was the known one.
  bool Run(DetectionJob& job);
  MonitorEngine& engine_;
  std::function<void()> onWork_;
  ConfiguredPlugins<plugins::IIPSource, IpDetectionMethod> plugins_;
};

}  // namespace velmora::engine
