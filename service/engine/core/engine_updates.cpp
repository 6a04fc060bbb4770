// The engine's side of detection, updates and events: which methods are due, which accounts an
// address change, a retry or a console request queues, and how a raised event becomes one
// notification job per notification method.
#include "service/engine/core/monitor_engine.h"
#include "plugins/common/event_table.h"
#include "plugins/common/plugin_ids.h"

namespace velmora::engine {

// Also called from OnDetectionTimer with the engine lock already held, and it takes that lock
// again here.
void MonitorEngine::ScheduleDetection() {
  ScopedLock lock(lock_);
  const int64_t now = ctx_.now();
  for (auto& entry : methods_.Entries()) {
    if (entry.deleted) continue;
    if (static_cast<double>(now - entry.lastRun) >= entry.interval) {
      // lastRun is set before the push, so a method is queued once per interval even while its
      // worker is still busy; for example, with interval 300 and lastRun 1000 it is due at 1300,
      // then at 1600.
      entry.lastRun = now;
      DetectionJob job = entry;
      job.jobKind = JOB_RUN;
      if (detectionQueue_) detectionQueue_->Push(std::move(job));
    }
  }
}

// Each purged method goes to the detection pool as a JOB_RESET, so its worker drops the plug-in
// object, and its address leaves the IP cache; the caller writes the list when Purge returns true.
bool MonitorEngine::PurgeDetectionMethods(int64_t now) {
  ScopedLock lock(lock_);
  return methods_.Purge(now, [&](const DetectionJob& entry) {
    DetectionJob reset = entry;
    reset.jobKind = JOB_RESET;
    if (detectionQueue_) detectionQueue_->Push(std::move(reset));
    ctx_.ipCache.Remove(entry.record->GetProviderId());
  });
}

void MonitorEngine::QueueUpdatesForMethod(uint32_t methodId) {
  ScopedLock lock(lock_);
  for (const auto& entry : accounts_.Entries()) {
    if (entry.deleted) continue;
    const auto& account = *entry.record;
    if (methodId != records::kNoId && account.GetMethodId() != methodId) continue;
    if (account.GetStatus() == plugins::kStatusCritical || !account.IsUpdateEnabled()) continue;
    if (ddnsQueue_) ddnsQueue_->Push(entry);
  }
}

void MonitorEngine::ScheduleDdnsRetries() {
  ScopedLock lock(lock_);
  // The retry flag is cleared before the scan, so OnDetectionTimer runs retries again only after
  // something sets the flag anew.
  ctx_.ddnsRetry.Clear();
  const int32_t limit = ctx_.settings.GetRetryLimit();
  for (const auto& entry : accounts_.Entries()) {
    if (entry.deleted) continue;
    const uint32_t status = entry.record->GetStatus();
    if (status != plugins::kStatusUnknown && status != plugins::kStatusError) continue;
    // Only accounts in Unknown or Error status are retried, and only while IncrementRetry with the
    // configured limit returns true.
    if (entry.record->IncrementRetry(limit) && ddnsQueue_) ddnsQueue_->Push(entry);
  }
}

void MonitorEngine::QueueDdnsUpdate(uint32_t accountId) {
  ScopedLock lock(lock_);
  for (const auto& entry : accounts_.Entries()) {
    // With kNoId every live account is queued; with an id, the loop stops at the first match, and
    // an unknown id queues nothing.
    if (entry.deleted || (accountId != records::kNoId && entry.id != accountId)) continue;
    if (ddnsQueue_) ddnsQueue_->Push(entry);
    if (accountId != records::kNoId) return;
  }
}

bool MonitorEngine::SetAccountsUpdated(AccountChoice accounts, bool updated) {
  ScopedLock lock(lock_);
  bool matched = false;
  for (const auto& entry : accounts_.Entries()) {
    // With one id, the first live match is changed and true is returned at once; with all, every
    // live account is changed and the result says whether there was any.
    if (entry.deleted || (!accounts.all && entry.id != accounts.id)) continue;
    entry.record->SetUpdateEnabled(updated);
    matched = true;
    if (!accounts.all) return true;
  }
  return matched;
}

bool MonitorEngine::AccountUpdated(AccountChoice accounts) {
  ScopedLock lock(lock_);
  for (const auto& entry : accounts_.Entries()) {
    if (entry.deleted || (!accounts.all && entry.id != accounts.id)) continue;
    // With kAllAccounts this answers for the first live account in list order.
    return entry.record->IsUpdateEnabled();
  }
  return false;
}

bool MonitorEngine::FailoverAccounts(const std::string& accountName, bool value) {
  ScopedLock lock(lock_);
  for (const auto& entry : accounts_.Entries()) {
    // Only the first live account whose name matches is switched; switching on also queues its
    // update, and switching off queues nothing.
    if (entry.deleted || !entry.record->NameEquals(accountName)) continue;
    entry.record->SetUpdateEnabled(value);
    if (value && ddnsQueue_) ddnsQueue_->Push(entry);
    return true;
  }
  return false;
}

void MonitorEngine::RaiseEvent(uint32_t group, uint16_t code, const std::optional<NotifyDetail>& detail) {
  // The event mask in the settings is tested before any job is made; each job carries its own copy
  // of the notifier entry, marked JOB_RUN, and without a notification queue nothing is sent.
  if (!ctx_.settings.IsEventEnabled(code)) return;
  for (const auto& entry : notifiers_.Entries()) {
    if (entry.deleted) continue;
    NotificationJob job;
    job.group = group;
    job.code = code;
    job.detail = detail;
    job.method = entry;
    job.method.jobKind = JOB_RUN;
    if (notificationQueue_) notificationQueue_->Push(std::move(job));
  }
}

void MonitorEngine::PostEvent(uint32_t group, uint16_t code, const std::optional<NotifyDetail>& detail) {
  ScopedLock lock(lock_);
  RaiseEvent(group, code, detail);
}

}  // namespace velmora::engine
