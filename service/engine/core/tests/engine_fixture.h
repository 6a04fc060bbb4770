#pragma once
#include "service/engine/core/monitor_engine.h"
#include "testsupport/temp_root.h"

namespace velmora::engine {

// An engine over real settings, log and cache in a temporary machine root, with a clock the test
// sets and the service-task and high-availability queues registered.
struct EngineFixture {
  testing::TempMachineRoot root;
  ServiceSettings settings;
  ServiceLog log{settings.GetLogFolder(), [this] { return settings.GetLogSizeLimit(); }};
  IpCache ipCache{settings.GetDataFolder()};
  GuardedFlag listsChanged;
  GuardedFlag ddnsRetry;
  int64_t now = 1'700'000'000;
  MonitorEngine engine{EngineContext{settings, log, ipCache, listsChanged, ddnsRetry, [this] { return now; }}};
  RecordQueue<ServiceTask> tasks;
  RecordQueue<HaCommand> ha;

  EngineFixture() {
    settings.Load();
    log.Open();
    engine.RegisterQueue(10, &tasks);
    engine.RegisterQueue(11, &ha);
  }

  std::vector<uint32_t> TaskTypes() {
    std::vector<uint32_t> types;
    ServiceTask t;
    while (!tasks.Pop(t)) types.push_back(t.type);
    return types;
  }
};

}  // namespace velmora::engine
