#include "service/engine/core/monitor_engine.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "service/engine/pools/worker_pool.h"

namespace velmora::engine {

int64_t SystemNow() { return static_cast<int64_t>(std::time(nullptr)); }

namespace {

// True when at least `days` days have passed since `last`, compared as the service compares
// intervals: the double difference of the two times against days x 86400.
bool IntervalPassed(int64_t now, int32_t last, int32_t days) {
  return days > 0 && static_cast<double>(now - last) >= days * 86400.0;
}

}  // namespace

MonitorEngine::MonitorEngine(EngineContext context) : ctx_(std::move(context)) {}

void MonitorEngine::RegisterQueue(int pool, RecordQueue<ServiceTask>* queue) {
  if (queue && pool == kPoolServiceTasks) taskQueue_ = queue;
}

void MonitorEngine::RegisterQueue(int pool, RecordQueue<HaCommand>* queue) {
  if (queue && pool == kPoolHaLink) haQueue_ = queue;
}

void MonitorEngine::PushTask(uint32_t type, uint32_t requester) {
  if (taskQueue_) taskQueue_->Push(ServiceTask{type, requester});
}

void MonitorEngine::PushHa(uint32_t command) {
  if (haQueue_) haQueue_->Push(HaCommand{command, 0});
}

void MonitorEngine::LogSaveFailure(const char* what) {
  ctx_.log.Write(std::string("Failed to save ") + what);
}

void MonitorEngine::LoadAll() {
  ScopedLock lock(lock_);
  ctx_.ipCache.Load();
  PushHa(HA_CMD_ATTACH);
  PushTask(TASK_OS_VERSION);
}

void MonitorEngine::SaveLists() {}

void MonitorEngine::SaveAll() {
  ScopedLock lock(lock_);
  const uint32_t mode = ctx_.settings.GetHaMode();
  if (mode == 1 || mode == 3) {
    PushHa(HA_CMD_DISCONNECT);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } else if (mode == 2 || mode == 4) {
    PushHa(HA_CMD_STOP_LISTEN);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  SaveLists();
}

void MonitorEngine::OnDetectionTimer() { ScopedLock lock(lock_); }

void MonitorEngine::OnSaveTimer() {
  ScopedLock lock(lock_);
  // Tested and cleared before the write: a change made while the lists are written sets the
  // flag again and is saved at the next tick.
  if (ctx_.listsChanged.TestAndClear()) SaveLists();
  if (ctx_.ipCache.IsDirty() && !ctx_.ipCache.Save()) LogSaveFailure("Cache.ip");
  if (ctx_.settings.IsDirty() && !ctx_.settings.Save()) LogSaveFailure("Conf.dat");
  PushTask(TASK_LOG_TRIM);
}

void MonitorEngine::OnListUpkeepTimer() { ScopedLock lock(lock_); }

void MonitorEngine::OnDailyTimer(std::optional<ServiceTask> task) {
  ScopedLock lock(lock_);
  if (task) {
    PushTask(task->type, task->requester);
    return;
  }
  const int64_t now = ctx_.now();
  if (IntervalPassed(now, ctx_.settings.GetLastVersionCheck(), ctx_.settings.GetVersionCheckDays())) {
    ctx_.settings.SetLastVersionCheck(static_cast<int32_t>(now));
    PushTask(TASK_VERSION_CHECK);
  }
  if (IntervalPassed(now, ctx_.settings.GetLastForcedUpdate(), ctx_.settings.GetForcedUpdateDays())) {
    ctx_.settings.SetLastForcedUpdate(static_cast<int32_t>(now));
  }
}

void MonitorEngine::OnCheckTimer() { ScopedLock lock(lock_); }

void MonitorEngine::OnHeartbeatTimer() {
  ScopedLock lock(lock_);
  if (ctx_.settings.GetHaMode() != 0) PushHa(HA_CMD_HEARTBEAT);
}

void MonitorEngine::OnPendingFailoverTimer() { ScopedLock lock(lock_); }

}  // namespace velmora::engine
