/*
 * Runs the service: it owns the settings, log, address cache, engine, a service-task pool, a
 * high-availability pool and the console server. Start loads the settings, registers both pool
 * queues with the engine, starts the pools, loads the engine and then arms the timers, each of
 * which DispatchTimer routes to one engine handler. Shutdown undoes this in near reverse order,
 * saving the engine only after the task pool has stopped, and the settings last.
 */
#include "service/engine/core/velmora_service.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "service/engine/core/service_task_worker.h"

namespace velmora::engine {

namespace {

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Commands for the high-availability link are taken from the queue; the link itself is not part
// of this build, so they have no effect.
class HaLinkWorker : public JobWorker<HaCommand> {
 public:
  void Handle(HaCommand&) override {}
};

}  // namespace

// The log is given a callable, so each time it asks for its size limit it reads the current
// setting; task failures are written to the log with their text.
VelmoraService::VelmoraService(NowFn now)
    : log_(settings_.GetLogFolder(), [this] { return settings_.GetLogSizeLimit(); }),
      ipCache_(settings_.GetDataFolder()),
      engine_(EngineContext{settings_, log_, ipCache_, listsChanged_, ddnsRetry_, std::move(now)}),
      taskPool_([this] { return std::make_unique<ServiceTaskWorker>(engine_, &osKind_); },
                [this](const std::string& what) { log_.Write("Service task failed: " + what); }),
      haPool_([] { return std::make_unique<HaLinkWorker>(); }) {}

VelmoraService::~VelmoraService() {
  // Pools stop (and join) before the objects their workers use are destroyed.
  taskPool_.Stop();
  haPool_.Stop();
}

com::HRESULT VelmoraService::Start(service::EventLoop& loop) {
  loop_ = &loop;
  const auto notes = settings_.Load();
  log_.Open();
  log_.Write("Velmora has started!");
  for (const auto& note : notes) log_.Write(note);
  listsChanged_.Clear();

  engine_.RegisterQueue(kPoolHaLink, &haPool_.Queue());
  engine_.RegisterQueue(kPoolServiceTasks, &taskPool_.Queue());

  haPool_.Start(1);
  taskPool_.Start(1);

  engine_.LoadAll();

  engine_.SetConsoleOutlet(&consoleServer_);
  consoleServer_.Start();

  // A timer id of 0 means the loop could not make the timer; Start then fails with the timers made
  // so far left set, and Shutdown still kills them because it skips only zero ids.
  for (size_t i = 0; i < kTimerCount; ++i) {
    timers_[i] = loop.SetTimer(kTimerPeriodsMs[i], [this, i] { DispatchTimer(i); });
    if (timers_[i] == 0) {
      log_.Write("Cannot create the service's timers");
      std::fprintf(stderr, "%s: cannot create timer %zu\n", kServiceName, i + 1);
      return com::E_FAIL;
    }
  }
  return com::S_OK;
}

void VelmoraService::DispatchTimer(size_t index) {
  switch (index) {
    case TIMER_DETECTION: engine_.OnDetectionTimer(); break;
    case TIMER_SAVE: engine_.OnSaveTimer(); break;
    case TIMER_LIST_UPKEEP: engine_.OnListUpkeepTimer(); break;
    case TIMER_DAILY: engine_.OnDailyTimer(); break;
    case TIMER_CHECKS: engine_.OnCheckTimer(); break;
    case TIMER_HEARTBEAT: engine_.OnHeartbeatTimer(); break;
    case TIMER_PENDING_FAILOVER: break;  // runs only while the standby server runs
    default: break;
  }
}

void VelmoraService::Shutdown() {
  if (loop_) {
    for (size_t i : {TIMER_DETECTION, TIMER_SAVE, TIMER_LIST_UPKEEP, TIMER_DAILY, TIMER_CHECKS,
                     TIMER_PENDING_FAILOVER, TIMER_HEARTBEAT}) {
      if (timers_[i]) loop_->KillTimer(timers_[i]);
      timers_[i] = 0;
    }
  }
  listsChanged_.Clear();

  consoleServer_.RequestStop();
  Pause(50);
  consoleServer_.Stop();

  // Each pool and the console server are first asked to stop, given a short pause, then stopped,
  // and the engine is saved only once no task worker is running.
  taskPool_.RequestStop();
  Pause(100);
  taskPool_.Stop();

  engine_.SaveAll();

  haPool_.RequestStop();
  Pause(100);
  haPool_.Stop();

  if (!settings_.Save()) log_.Write("Failed to save Conf.dat");
  log_.Write("Velmora has shutdown!");
}

}  // namespace velmora::engine
