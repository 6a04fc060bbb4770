#pragma once
// The central object of the service: it owns the item lists, holds the engine lock, and runs
// the timer handlers that schedule work onto the worker pools. Console connection threads call
// the same operations under the same lock, so console commands and timer work never interleave
// inside the engine. Handlers only read and mark items and push jobs; slow work runs in the
// workers without the engine lock.

#include <cstdint>
#include <functional>
#include <optional>

#include "service/engine/core/console_outlet.h"
#include "service/engine/core/jobs.h"
#include "service/engine/ipcache/ip_cache.h"
#include "service/engine/log/service_log.h"
#include "service/engine/settings/service_settings.h"
#include "service/engine/sync/guarded_flag.h"
#include "service/engine/sync/record_queue.h"
#include "service/engine/sync/sync_mutex.h"

namespace velmora::engine {

// Seconds since 1970-01-01 UTC; injectable so that timer logic is tested without waiting.
using NowFn = std::function<int64_t()>;
int64_t SystemNow();

// The shared objects the engine and its workers use.
struct EngineContext {
  ServiceSettings& settings;
  ServiceLog& log;
  IpCache& ipCache;
  GuardedFlag& listsChanged;
  GuardedFlag& ddnsRetry;
  NowFn now = SystemNow;
};

class MonitorEngine {
 public:
  explicit MonitorEngine(EngineContext context);
  MonitorEngine(const MonitorEngine&) = delete;
  MonitorEngine& operator=(const MonitorEngine&) = delete;

  SyncMutex& Lock() { return lock_; }
  EngineContext& Context() { return ctx_; }

  // Stores the queue of a pool; a null queue or a number that is not that queue's pool changes
  // nothing.
  void RegisterQueue(int pool, RecordQueue<ServiceTask>* queue);
  void RegisterQueue(int pool, RecordQueue<HaCommand>* queue);

  void SetConsoleOutlet(ConsoleOutlet* outlet) { outlet_ = outlet; }
  ConsoleOutlet* Outlet() { return outlet_; }

  // Start-up load and shutdown save, each under the engine lock.
  void LoadAll();
  void SaveAll();

  // Timer handlers, each under the engine lock for its whole run.
  void OnDetectionTimer();
  void OnSaveTimer();
  void OnListUpkeepTimer();
  // Without a task: the daily work (version check, forced updates). With a task: only queues it.
  void OnDailyTimer(std::optional<ServiceTask> task = std::nullopt);
  void OnCheckTimer();
  void OnHeartbeatTimer();
  void OnPendingFailoverTimer();

 private:
  void PushTask(uint32_t type, uint32_t requester = 0);
  void PushHa(uint32_t command);
  void SaveLists();
  void LogSaveFailure(const char* what);

  SyncMutex lock_;
  EngineContext ctx_;
  ConsoleOutlet* outlet_ = nullptr;
  RecordQueue<ServiceTask>* taskQueue_ = nullptr;
  RecordQueue<HaCommand>* haQueue_ = nullptr;
};

}  // namespace velmora::engine
