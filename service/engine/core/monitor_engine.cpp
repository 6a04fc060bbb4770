/*
 * Builds the engine around its context and implements its start-up load and timer handlers. Each
 * handler takes the engine lock, picks what is due from the lists and settings, and pushes copies
 * of entries or service tasks onto the registered pool queues; a push to a queue that was never
 * registered does nothing. Loading and saving follow kListOrder.
 */
#include "service/engine/core/monitor_engine.h"

#include <ctime>

#include "plugins/common/plugin_ids.h"
#include "service/engine/binding/plugin_binding.h"
#include "service/engine/pools/worker_pool.h"

namespace velmora::engine {

int64_t SystemNow() { return static_cast<int64_t>(std::time(nullptr)); }

namespace {

// True when at least `days` days have passed since `last`, compared as the service compares
// intervals: the double difference of the two times against days x 86400.
bool IntervalPassed(int64_t now, int32_t last, int32_t days) {
  // Zero or negative days switch the interval off; for example, with 7 days and last 1000, it is
  // due once now reaches 1000 + 604800 = 605800.
  return days > 0 && static_cast<double>(now - last) >= days * 86400.0;
}

}  // namespace

MonitorEngine::MonitorEngine(EngineContext context) : ctx_(std::move(context)) {
  // An empty finder falls back to FindPluginClass, so FindClass has a function to call.
  if (!ctx_.findClass) ctx_.findClass = FindPluginClass;
}

ItemList<GreetingCheck>& MonitorEngine::GreetingChecks(ListType list) {
  switch (list) {
    case ListType::kPop3: return pop3_;
    case ListType::kImap: return imap_;
    case ListType::kSmtp: return smtp_;
    // Any list other than POP3, IMAP or SMTP gets the FTP list, including lists that are not
    // greeting lists.
    default: return ftp_;
  }
}

void MonitorEngine::RegisterQueue(int pool, RecordQueue<IcmpJob>* queue) {
  if (queue && pool == kPoolIcmp) icmpQueue_ = queue;
}
void MonitorEngine::RegisterQueue(int pool, RecordQueue<HttpJob>* queue) {
  if (queue && pool == kPoolHttp) httpQueue_ = queue;
}
void MonitorEngine::RegisterQueue(int pool, RecordQueue<GreetingJob>* queue) {
  // A greeting pool's slot is its offset from kPoolFtp; numbers outside kPoolFtp..kPoolSmtp are
  // ignored.
  if (queue && pool >= kPoolFtp && pool <= kPoolSmtp) greetingQueues_[pool - kPoolFtp] = queue;
}
void MonitorEngine::RegisterQueue(int pool, RecordQueue<DetectionJob>* queue) {
  if (queue && pool == kPoolIpDetection) detectionQueue_ = queue;
}
void MonitorEngine::RegisterQueue(int pool, RecordQueue<UpdateJob>* queue) {
  if (queue && pool == kPoolDdns) ddnsQueue_ = queue;
}
void MonitorEngine::RegisterQueue(int pool, RecordQueue<NotificationJob>* queue) {
  if (queue && pool == kPoolNotification) notificationQueue_ = queue;
}
void MonitorEngine::RegisterQueue(int pool, RecordQueue<ServiceTask>* queue) {
  if (queue && pool == kPoolServiceTasks) taskQueue_ = queue;
}
void MonitorEngine::PushTask(uint32_t type, uint32_t requester) {
  if (taskQueue_) taskQueue_->Push(ServiceTask{type, requester});
}

com::Guid MonitorEngine::FindClass(ListType list, uint32_t pluginId) {
  return ctx_.findClass(list, static_cast<int32_t>(pluginId));
}

void MonitorEngine::LoadAll() {
  ScopedLock lock(lock_);
  // Whatever Load returns is logged only when it is not empty.
  if (const std::string unread = ctx_.ipCache.Load(); !unread.empty()) ctx_.log.Write(unread);
  for (ListType list : kListOrder) LoadList(list);
  // Queued after the lists, with requester 0, as a task the service queued itself.
  PushTask(TASK_OS_VERSION);
}

void MonitorEngine::SaveChangedLists() {
  ScopedLock lock(lock_);
  for (ListType list : kListOrder) {
    // A list is written when it is marked changed or when a console's change waits for it.
    if (ctx_.listsChanged.Get(list) || waiting_.Any(list)) SaveList(list);
  }
}

void MonitorEngine::OnDetectionTimer() {
  ScopedLock lock(lock_);
  ScheduleDetection();
  // Retries run only while the retry flag is set, and ScheduleDdnsRetries clears it.
  if (ctx_.ddnsRetry.Get()) ScheduleDdnsRetries();
}

void MonitorEngine::OnSaveTimer() {
  ScopedLock lock(lock_);
  SaveChangedLists();
  if (ctx_.ipCache.IsDirty() && !ctx_.ipCache.Save()) ctx_.log.Write("Failed to save Cache.ip");
  if (ctx_.settings.IsDirty() || waiting_.Any(kConfFile)) SaveSettings();
  // Only a log that may have grown past its limit is worth a worker's wake-up.
  if (ctx_.log.TrimDue()) PushTask(TASK_LOG_TRIM);
}

void MonitorEngine::OnListUpkeepTimer() {
  ScopedLock lock(lock_);
  const int64_t now = ctx_.now();
  // The detection list is purged on its own path, so each purged method also resets its plug-in
  // and leaves the IP cache.
  if (PurgeDetectionMethods(now)) SaveList(ListType::kIpDetection);
  for (ListType list : {ListType::kDdns, ListType::kNotification, ListType::kIcmp, ListType::kHttp,
                        ListType::kFtp, ListType::kPop3, ListType::kImap, ListType::kSmtp}) {
    if (PurgeDeletedItems(list, now)) SaveList(list);
  }
}

void MonitorEngine::OnDailyTimer(std::optional<ServiceTask> task) {
  ScopedLock lock(lock_);
  // A given task is queued with its requester, and the daily checks are skipped for this call.
  if (task) {
    PushTask(task->type, task->requester);
    return;
  }
  const int64_t now = ctx_.now();
  if (IntervalPassed(now, ctx_.settings.GetLastVersionCheck(), ctx_.settings.GetVersionCheckDays())) {
    // The time is stored before the work is queued, so the next interval counts from this tick; it
    // is narrowed to 32 bits.
    ctx_.settings.SetLastVersionCheck(static_cast<int32_t>(now));
    PushTask(TASK_VERSION_CHECK);
  }
  if (IntervalPassed(now, ctx_.settings.GetLastForcedUpdate(), ctx_.settings.GetForcedUpdateDays())) {
    ctx_.settings.SetLastForcedUpdate(static_cast<int32_t>(now));
    ForcedUpdate();
  }
}

void MonitorEngine::ForcedUpdate() {
  // Whether updating is switched on is the update worker's test.
  for (const auto& entry : accounts_.Entries()) {
    // Takes no lock of its own and relies on OnDailyTimer holding it; unlike
    // QueueUpdatesForMethod, it does not test the update flag.
    if (!entry.deleted && entry.record->GetStatus() != plugins::kStatusCritical && ddnsQueue_) ddnsQueue_->Push(entry);
  }
}

void MonitorEngine::OnCheckTimer() {
  ScopedLock lock(lock_);
  const int64_t now = ctx_.now();
  // Only the six check lists are scheduled here; detection has its own timer.
  for (ListType list : {ListType::kIcmp, ListType::kHttp, ListType::kFtp, ListType::kPop3, ListType::kImap,
                        ListType::kSmtp}) {
    ScheduleDueItems(list, now);
  }
}

}  // namespace velmora::engine
