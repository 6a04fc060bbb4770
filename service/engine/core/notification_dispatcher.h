#pragma once
// The worker of the notification pool: hands each event to a notification method's notifier
// plug-in and logs a failure.

#include "plugins/common/plugin_interfaces.h"
#include "service/engine/core/configured_plugins.h"
#include "service/engine/core/monitor_engine.h"
#include "service/engine/pools/worker_pool.h"

namespace velmora::engine {

class NotificationDispatcher : public JobWorker<NotificationJob> {
 public:
  explicit NotificationDispatcher(MonitorEngine& engine) : engine_(engine) {}
  ~NotificationDispatcher() override { plugins_.ReleaseAll(); }
  void Handle(NotificationJob& job) override;

 private:
  MonitorEngine& engine_;
  ConfiguredPlugins<plugins::INotif, NotificationMethod> plugins_;
};

}  // namespace velmora::engine
