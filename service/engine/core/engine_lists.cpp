// The engine's list operations: load, save, purge, scheduling of due checks, and the console's
// add, modify, delete, enumerate and run requests.
#include <algorithm>
#include <cmath>

#include "platform/persist/atomic_file.h"
#include "service/engine/core/monitor_engine.h"
#include "service/engine/pools/worker_pool.h"
#include "protocol/records/record_ids.h"
#include "service/engine/records/record_factory.h"
#include "service/engine/settings/damaged_data_file.h"

namespace velmora::engine {

namespace {

// A list file larger than this is not read but set aside as a damaged one: 10 000 items of the
// usual size (a few hundred bytes to a few KiB each, plug-in settings included) take a few tens
// of MiB.
constexpr size_t kMaxListFileBytes = size_t{256} * 1024 * 1024;

}  // namespace

std::string MonitorEngine::ListPath(ListType list) {
  return ctx_.settings.GetDataFolder() + std::string(records::ListFileName(list));
}

template <typename Record>
void MonitorEngine::PushCheck(ListType list, const ItemEntry<Record>& entry) {
  if constexpr (std::is_same_v<Record, IcmpCheck>) {
    if (icmpQueue_) icmpQueue_->Push(entry);
  } else if constexpr (std::is_same_v<Record, HttpCheck>) {
    if (httpQueue_) httpQueue_->Push(entry);
  } else if constexpr (std::is_same_v<Record, GreetingCheck>) {
    auto* queue = greetingQueues_[PoolOf(list) - kPoolFtp];
    if (queue) queue->Push(entry);
  }
}

void MonitorEngine::LoadList(ListType list) {
  ScopedLock lock(lock_);
  const std::string path = ListPath(list);
  std::string unread;
  const auto bytes = ReadDataFile(path, kMaxListFileBytes, unread);
  if (!unread.empty()) ctx_.log.Write(unread);
  if (!bytes) return;
  bool salvaged = false;
  WithList(list, [&](auto& items) {
    using Record = typename std::remove_reference_t<decltype(items)>::Entry::RecordType;
    const std::string damage = items.Decode(*bytes);
    if (!damage.empty()) {
      ctx_.log.Write(KeepDamagedDataFile(path, damage));
      salvaged = true;
    }
    if constexpr (!kIsCheck<Record>) {
      for (auto& entry : items.Entries()) entry.clsid = FindClass(list, entry.record->GetProviderId());
    }
  });
  // The damaged file was moved aside: the whole records read from it are written back at once, so
  // that a crash before the next save tick cannot leave the list empty (a failed write leaves the
  // list changed, for the next tick).
  if (salvaged) SaveList(list);
}

bool MonitorEngine::WriteList(ListType list) {
  ScopedLock lock(lock_);
  // Tested and cleared before the write: a status stored while the file is written sets the flag
  // again and is saved at the next tick.
  const bool changed = ctx_.listsChanged.TestAndClear(list);
  std::vector<uint8_t> bytes;
  WithList(list, [&](auto& items) { bytes = items.Encode(); });
  std::string error;
  const std::string fileName(records::ListFileName(list));
  if (persist::WriteFileAtomic(ListPath(list), bytes, 0600, &error)) {
    waiting_.Saved(list);
    return true;
  }
  LogNotWritten(fileName, list, error);
  waiting_.TakeBack(list, error);
  // What the flag stood for is still not on disk.
  if (changed) ctx_.listsChanged.Set(list);
  return false;
}

void MonitorEngine::SaveList(ListType list) {
  ScopedLock lock(lock_);
  // The caller changed the list (a purge) or asks for it whole (the stop): kept changed, so the
  // next save tick tries again.
  if (!WriteList(list)) ctx_.listsChanged.Set(list);
}

void MonitorEngine::LogNotWritten(const std::string& fileName, ChangedFile file, const std::string& error) {
  const size_t changes = waiting_.Count(file);
  if (changes == 0) {
    ctx_.log.Write("Failed to save " + fileName + ": " + error);
  } else if (changes == 1) {
    ctx_.log.Write("A console's change to " + fileName + " was not made: " + error);
  } else {
    ctx_.log.Write(std::to_string(changes) + " console changes to " + fileName + " were not made: " + error);
  }
}

void MonitorEngine::SaveWaitingChanges() {
  ScopedLock lock(lock_);
  for (ListType list : kListOrder) {
    if (waiting_.Any(list)) WriteList(list);
  }
  if (waiting_.Any(kConfFile)) SaveSettings();
}

bool MonitorEngine::Settle(ChangeTicket change, ChangeTicket* ticket) {
  if (!ticket) return change.Save();
  *ticket = std::move(change);
  return true;
}

bool MonitorEngine::SaveChange(std::string_view fileName, std::span<const uint8_t> bytes, std::string* error) {
  std::string why;
  if (persist::WriteFileAtomic(ctx_.settings.GetDataFolder() + std::string(fileName), bytes, 0600, &why))
    return true;
  ctx_.log.Write("A console's change to " + std::string(fileName) + " was not made: " + why);
  if (error) *error = std::move(why);
  return false;
}

bool MonitorEngine::PurgeDeletedItems(ListType list, int64_t now) {
  ScopedLock lock(lock_);
  bool removed = false;
  WithList(list, [&](auto& items) {
    using Record = typename std::remove_reference_t<decltype(items)>::Entry::RecordType;
    removed = items.Purge(now, [&](const auto& entry) {
      if constexpr (std::is_same_v<Record, NotificationMethod>) {
        NotificationJob reset;
        reset.method = entry;
        reset.method.jobKind = JOB_RESET;
        if (notificationQueue_) notificationQueue_->Push(std::move(reset));
      }
    });
  });
  return removed;
}

template <typename Fn>
void MonitorEngine::ForEachRunnableCheck(ListType list, Fn&& fn) {
  if (!records::IsCheckList(list)) return;
  WithList(list, [&](auto& items) {
    using Record = typename std::remove_reference_t<decltype(items)>::Entry::RecordType;
    if constexpr (kIsCheck<Record>) {
      for (auto& entry : items.Entries()) {
        if (entry.deleted || entry.record->IsPaused()) continue;
        if (!fn(entry)) return;
      }
    }
  });
}

void MonitorEngine::ScheduleDueItems(ListType list, int64_t now) {
  ScopedLock lock(lock_);
  ForEachRunnableCheck(list, [&](auto& entry) {
    if (static_cast<double>(now - entry.lastRun) >= entry.interval) {
      entry.lastRun = now;
      PushCheck(list, entry);
    }
    return true;
  });
}

template <typename Record>
void MonitorEngine::AfterAdd(ItemEntry<Record>& entry) {
  if constexpr (kIsAccount<Record>) {
    // Updated at once; the worker tests the update flag.
    if (ddnsQueue_) ddnsQueue_->Push(entry);
  } else if constexpr (kIsCheck<Record>) {
    if (!entry.record->IsPaused()) PushCheck(entry.record->List(), entry);
  }
}

std::optional<std::vector<uint8_t>> MonitorEngine::AddListItem(ListType list, std::span<const uint8_t> data,
                                                               ChangeTicket* ticket) {
  ScopedLock lock(lock_);
  std::vector<uint8_t> stored;
  ChangeTicket change;
  WithList(list, [&](auto& items) {
    using Record = typename std::remove_reference_t<decltype(items)>::Entry::RecordType;
    persist::LeReader reader(data);
    const uint32_t lastId = items.LastId();
    auto& entry = items.Append(ReadRecord<Record>(reader, list));
    if constexpr (kIsCheck<Record>) {
      entry.record->ComputeFailoverKey();
    } else {
      entry.clsid = FindClass(list, entry.record->GetProviderId());
    }
    persist::LeWriter writer;
    entry.record->Write(writer);
    stored = writer.Take();
    // The jobs an add queues wait for its write; taken back, the list is as it was, ids included.
    std::shared_ptr<const Record> record = entry.record;
    change = waiting_.Add(
        *this, list, [&items, record, lastId] { items.TakeBack(*record, lastId); },
        [this, &items, record] {
          if (auto* added = items.Find(*record); added && !added->deleted) AfterAdd(*added);
        });
  });
  if (!Settle(std::move(change), ticket)) return std::nullopt;
  return stored;
}

bool MonitorEngine::ModifyListItem(ListType list, std::span<const uint8_t> data, ChangeTicket* ticket) {
  ScopedLock lock(lock_);
  ChangeTicket change;
  bool modified = false;
  WithList(list, [&](auto& items) {
    using Record = typename std::remove_reference_t<decltype(items)>::Entry::RecordType;
    persist::LeReader reader(data);
    auto fields = ParseRecord<Record>(reader, list);
    auto* entry = items.FindLive(ConsoleIdentifier<Record>(fields));
    if (!entry) return;
    bool runNow = false;
    if constexpr (kIsCheck<Record>) {
      const uint32_t status = entry->record->GetStatus();
      runNow = status == records::kCheckFailed || status == records::kCheckError ||
               entry->record->CopyTarget() != fields.Target().CopyText();
    }
    // The live record changes before its file is written: a job queued earlier may run with it,
    // and a write that fails puts it back. The jobs the modify queues wait for the write.
    auto before = entry->record->Snapshot();
    const double intervalBefore = entry->interval;
    const com::Guid classBefore = entry->clsid;
    // The whole record is replaced in one step by the parsed fields, so it is never seen half
    // read; what lives only in memory (an account's retry counter) stays.
    entry->record->Replace(std::move(fields));
    if constexpr (!kIsAccount<Record>) entry->interval = EntryInterval(*entry->record);
    if constexpr (kIsAccount<Record>) {
      entry->clsid = FindClass(list, entry->record->GetProviderId());
    } else if constexpr (kIsCheck<Record>) {
      entry->record->ComputeFailoverKey();
    }
    std::shared_ptr<Record> record = entry->record;
    change = waiting_.Add(
        *this, list,
        [&items, record, before = std::move(before), intervalBefore, classBefore] {
          record->Replace(before);
          if (auto* taken = items.Find(*record)) {
            taken->interval = intervalBefore;
            taken->clsid = classBefore;
          }
        },
        [this, list, &items, record, runNow] {
          auto* saved = items.Find(*record);
          if (!saved || saved->deleted) return;
          if constexpr (kIsAccount<Record>) {
            if (saved->record->IsUpdateEnabled() && ddnsQueue_) ddnsQueue_->Push(*saved);
          } else if constexpr (kIsCheck<Record>) {
            if (runNow && !saved->record->IsPaused()) PushCheck(list, *saved);
          }
        });
    modified = true;
  });
  return modified && Settle(std::move(change), ticket);
}

bool MonitorEngine::DeleteListItem(ListType list, uint32_t id, ChangeTicket* ticket) {
  ScopedLock lock(lock_);
  ChangeTicket change;
  bool deleted = false;
  WithList(list, [&](auto& items) {
    auto* entry = items.FindLive(id);
    if (!entry) return;
    entry->deleted = true;
    entry->deletedAt = ctx_.now();
    auto record = entry->record;
    change = waiting_.Add(
        *this, list,
        [&items, record] {
          if (auto* taken = items.Find(*record)) {
            taken->deleted = false;
            taken->deletedAt = 0;
          }
        },
        {});
    deleted = true;
  });
  return deleted && Settle(std::move(change), ticket);
}

bool MonitorEngine::GetListItem(ListType list, size_t& cursor, std::vector<uint8_t>& data) {
  ScopedLock lock(lock_);
  bool found = false;
  WithList(list, [&](auto& items) {
    auto& entries = items.Entries();
    while (cursor < entries.size() && entries[cursor].deleted) ++cursor;
    if (cursor >= entries.size()) return;
    persist::LeWriter writer;
    entries[cursor].record->Write(writer);
    data = writer.Take();
    found = true;
  });
  return found;
}

void MonitorEngine::RunCheckNow(ListType list, uint32_t id) {
  ScopedLock lock(lock_);
  ForEachRunnableCheck(list, [&](auto& entry) {
    if (id != records::kNoId && entry.id != id) return true;
    PushCheck(list, entry);
    return id == records::kNoId;  // with an id, only the first match
  });
}

void MonitorEngine::RunDetectionNow(uint32_t id) {
  ScopedLock lock(lock_);
  for (const auto& entry : methods_.Entries()) {
    if (entry.deleted || (id != records::kNoId && entry.record->GetProviderId() != id)) continue;
    DetectionJob job = entry;
    job.jobKind = JOB_RUN;
    if (detectionQueue_) detectionQueue_->Push(std::move(job));
    if (id != records::kNoId) return;
  }
}

void MonitorEngine::RunDdnsNow(uint32_t id) {
  ScopedLock lock(lock_);
  QueueDdnsUpdate(id);
}

bool MonitorEngine::GetNextMethodAddress(size_t& cursor, uint32_t& methodId, std::string& address) {
  ScopedLock lock(lock_);
  const auto& entries = methods_.Entries();
  while (cursor < entries.size() && entries[cursor].deleted) ++cursor;
  if (cursor >= entries.size()) return false;
  methodId = entries[cursor].record->GetProviderId();
  address = ctx_.ipCache.Lookup(methodId);
  return true;
}

namespace {

// The earlier of a moment found so far and another.
void KeepEarliest(std::optional<int64_t>& earliest, int64_t moment) {
  if (!earliest || moment < *earliest) earliest = moment;
}

// The first whole second at which `now - lastRun >= interval` holds, as the timers test it.
int64_t DueAt(int64_t lastRun, double interval) {
  return lastRun + static_cast<int64_t>(std::ceil(std::max(interval, 0.0)));
}

}  // namespace

std::optional<int64_t> MonitorEngine::NextDetectionDue() {
  ScopedLock lock(lock_);
  std::optional<int64_t> due;
  if (ctx_.ddnsRetry.Get()) KeepEarliest(due, ctx_.now());
  for (const auto& entry : methods_.Entries()) {
    if (!entry.deleted) KeepEarliest(due, DueAt(entry.lastRun, entry.interval));
  }
  return due;
}

std::optional<int64_t> MonitorEngine::NextCheckDue() {
  ScopedLock lock(lock_);
  std::optional<int64_t> due;
  for (ListType list : {ListType::kIcmp, ListType::kHttp, ListType::kFtp, ListType::kPop3, ListType::kImap,
                        ListType::kSmtp}) {
    ForEachRunnableCheck(list, [&](auto& entry) {
      KeepEarliest(due, DueAt(entry.lastRun, entry.interval));
      return true;
    });
  }
  return due;
}

std::optional<int64_t> MonitorEngine::NextPurgeDue() {
  ScopedLock lock(lock_);
  std::optional<int64_t> due;
  const auto life = static_cast<int64_t>(std::ceil(kDeletedItemLifeSeconds));
  for (ListType list : {ListType::kIpDetection, ListType::kDdns, ListType::kNotification, ListType::kIcmp,
                        ListType::kHttp, ListType::kFtp, ListType::kPop3, ListType::kImap, ListType::kSmtp}) {
    WithList(list, [&](auto& items) {
      for (const auto& entry : items.Entries()) {
        if (entry.deleted) KeepEarliest(due, entry.deletedAt + life);
      }
    });
  }
  return due;
}

bool MonitorEngine::HasUnsavedChanges() {
  ScopedLock lock(lock_);
  for (ListType list : kListOrder) {
    if (ctx_.listsChanged.Get(list)) return true;
  }
  return ctx_.ipCache.IsDirty() || ctx_.settings.IsDirty();
}

}  // namespace velmora::engine
