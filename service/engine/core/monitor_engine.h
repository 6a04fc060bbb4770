#pragma once
// The central object of the service: it owns the nine item lists, holds the engine lock, and
// runs the timer handlers that schedule work onto the worker pools. Console connection threads
// call the same operations under the same lock, so console commands and timer work never
// interleave inside the engine. The engine only reads and marks items and pushes jobs; slow
// work runs in the workers without the engine lock.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "service/engine/core/change_ticket.h"
#include "service/engine/core/console_outlet.h"
#include "service/engine/core/jobs.h"
#include "service/engine/core/waiting_changes.h"
#include "service/engine/ipcache/ip_cache.h"
#include "service/engine/lists/changed_lists.h"
#include "service/engine/lists/item_list.h"
#include "service/engine/log/service_log.h"
#include "service/engine/settings/service_settings.h"
#include "service/engine/sync/guarded_flag.h"
#include "service/engine/sync/record_queue.h"
#include "service/engine/sync/sync_mutex.h"

namespace velmora::engine {

using records::ListType;

// Seconds since 1970-01-01 UTC; injectable so that timer logic is tested without waiting.
using NowFn = std::function<int64_t()>;
int64_t SystemNow();

// Finds the plug-in class of a plug-in item (its list, its plug-in id); injectable for tests.
using ClassFinder = std::function<com::Guid(ListType list, int32_t pluginId)>;

// The shared objects the engine and its workers use.
struct EngineContext {
  ServiceSettings& settings;
  ServiceLog& log;
  IpCache& ipCache;
  ChangedLists& listsChanged;
  GuardedFlag& ddnsRetry;
  NowFn now = SystemNow;
  ClassFinder findClass;  // FindPluginClass when empty
};

// The live accounts an update-flag operation addresses: every one, or the one with an id.
struct AccountChoice {
  bool all;
  uint32_t id;
};
inline constexpr AccountChoice kAllAccounts{true, 0};
constexpr AccountChoice AccountWithId(uint32_t id) { return {false, id}; }

class MonitorEngine {
 public:
  explicit MonitorEngine(EngineContext context);
  MonitorEngine(const MonitorEngine&) = delete;
  MonitorEngine& operator=(const MonitorEngine&) = delete;

  SyncMutex& Lock() { return lock_; }
  EngineContext& Context() { return ctx_; }

  // Stores the queue of a pool; a null queue or a number that is not that queue's pool changes
  // nothing.
  void RegisterQueue(int pool, RecordQueue<IcmpJob>* queue);
  void RegisterQueue(int pool, RecordQueue<HttpJob>* queue);
  void RegisterQueue(int pool, RecordQueue<GreetingJob>* queue);
  void RegisterQueue(int pool, RecordQueue<DetectionJob>* queue);
  void RegisterQueue(int pool, RecordQueue<UpdateJob>* queue);
  void RegisterQueue(int pool, RecordQueue<NotificationJob>* queue);
  void RegisterQueue(int pool, RecordQueue<ServiceTask>* queue);

  void SetConsoleOutlet(ConsoleOutlet* outlet) { outlet_ = outlet; }

  ConsoleOutlet* Outlet() { return outlet_; }

  // Start-up load (IP cache, lists in the order 7, 8, 9, 1 to 6), under the engine lock.
  void LoadAll();
  // Writes the lists that changed since they were last written (a status stored, a damaged file
  // read) or hold a console's change not yet written, in the order 7, 8, 9, 1 to 6, under the
  // engine lock: the save tick's and the stop's save.
  void SaveChangedLists();

  // Timer handlers, each under the engine lock for its whole run.
  void OnDetectionTimer();
  void OnSaveTimer();
  void OnListUpkeepTimer();
  // Without a task: the daily work (version check, forced updates). With a task: only queues it.
  void OnDailyTimer(std::optional<ServiceTask> task = std::nullopt);
  void OnCheckTimer();

  // When the time-driven work of the timers above next comes due, in the engine's seconds
  // (nullopt: none comes due by time alone; a moment already past: due now). The service skips
  // the ticks before these moments.
  // The detection timer's: a live method's run, or a retry of the accounts (due at once).
  std::optional<int64_t> NextDetectionDue();
  // The check timer's: a check's run (paused ones never run).
  std::optional<int64_t> NextCheckDue();
  // The upkeep timer's: a deleted item's purge.
  std::optional<int64_t> NextPurgeDue();
  // True while the save timer has something to write: a changed list, the IP cache or the
  // settings.
  bool HasUnsavedChanges();

  // --- list operations (each under the engine lock) ---
  void LoadList(ListType list);
  // Writes the list's file as the list stands, with the changes waiting for it.
  void SaveList(ListType list);
  bool PurgeDeletedItems(ListType list, int64_t now);
  void ScheduleDueItems(ListType list, int64_t now);
  // The console's changes. Each is made in memory and waits for its list file to be written
  // before it may be answered; a write that fails takes back every change it carried (the list is
  // again what its file holds, the log says why once). With `ticket`, the change is left waiting
  // and `ticket` tells once it was written, or why it was taken back (SaveWaitingChanges writes
  // once for every change then waiting); without, the list file is written before the call
  // returns, and a change taken back returns nothing.
  // The stored record's bytes, as the console is answered; nothing when the data is not a record
  // of the list or the change was taken back.
  std::optional<std::vector<uint8_t>> AddListItem(ListType list, std::span<const uint8_t> data,
                                                  ChangeTicket* ticket = nullptr);
  bool ModifyListItem(ListType list, std::span<const uint8_t> data, ChangeTicket* ticket = nullptr);
  bool DeleteListItem(ListType list, uint32_t id, ChangeTicket* ticket = nullptr);
  // Writes every file that holds waiting changes (lists and Conf.dat), once each.
  void SaveWaitingChanges();
  // The record of the item at `cursor`, skipping deleted items (the cursor moves past them);
  // false at the end of the list.
  bool GetListItem(ListType list, size_t& cursor, std::vector<uint8_t>& data);
  void RunCheckNow(ListType list, uint32_t id);
  void RunDetectionNow(uint32_t id);
  void RunDdnsNow(uint32_t id);
  bool GetNextMethodAddress(size_t& cursor, uint32_t& methodId, std::string& address);
  // Writes a whole data file as a console's change leaves it, before the change is made and
  // answered; false, logged, with why in `error` (when given), when it could not.
  bool SaveChange(std::string_view fileName, std::span<const uint8_t> bytes, std::string* error = nullptr);

  // --- settings (engine_settings.cpp) ---
  // A console's change of a setting held in Conf.dat. It is made in memory at once and waits for
  // Conf.dat to be written, as a list's change waits for its file (SaveWaitingChanges writes it
  // with every other change then waiting); a write that fails takes it back (the settings are
  // again what Conf.dat holds, the log says why once). Its ticket tells which.
  template <typename T>
  ChangeTicket ChangeSetting(T ConfData::*field, T value) {
    ScopedLock lock(lock_);
    T before = ctx_.settings.Exchange(field, std::move(value));
    return waiting_.Add(*this, kConfFile, [this, field, before] { ctx_.settings.Exchange(field, before); });
  }
  // Writes Conf.dat as the settings stand: the changes waiting for it are then saved, or taken
  // back when it could not be written. A failure is logged with why; false then.
  bool SaveSettings();
  // A console's password change, written to Conf.dat before it is made (ServiceSettings::
  // StoreConsolePassword); the file then holds the settings' changes still waiting too, which
  // are saved with it. False, with why in `error`, when it could not be written.
  bool StoreConsolePassword(const std::string& password, std::string* error);

  // --- detection and updates ---
  void ScheduleDetection();
  bool PurgeDetectionMethods(int64_t now);
  // Queues the live accounts of a method (-1: of every method) that are enabled and not Critical.
  void QueueUpdatesForMethod(uint32_t methodId);
  void ScheduleDdnsRetries();
  void QueueDdnsUpdate(uint32_t accountId);
  // Switches updating on or off for the chosen accounts; false when no live account matched.
  bool SetAccountsUpdated(AccountChoice accounts, bool updated);
  // Whether updating is on for the first chosen account; false when no live account matched.
  bool AccountUpdated(AccountChoice accounts);
  bool FailoverAccounts(const std::string& accountName, bool value);

  // --- events ---
  // Queues one notification job per live notification method when the event is enabled in the
  // mask. The caller holds the engine lock.
  void RaiseEvent(uint32_t group, uint16_t code, const std::optional<NotifyDetail>& detail);
  // The same, taking the engine lock; used by the workers.
  void PostEvent(uint32_t group, uint16_t code, const std::optional<NotifyDetail>& detail);

  // Lists, for the console protocol and tests (use under the engine lock).
  ItemList<IcmpCheck>& IcmpChecks() { return icmp_; }
  ItemList<HttpCheck>& HttpChecks() { return http_; }
  ItemList<GreetingCheck>& GreetingChecks(ListType list);
  ItemList<IpDetectionMethod>& Methods() { return methods_; }
  ItemList<DdnsAccount>& Accounts() { return accounts_; }
  ItemList<NotificationMethod>& Notifiers() { return notifiers_; }

  // Calls `fn` with the list of `type` (lists 1 to 9).
  template <typename Fn>
  void WithList(ListType type, Fn&& fn) {
    switch (type) {
      case ListType::kIcmp: fn(icmp_); break;
      case ListType::kHttp: fn(http_); break;
      case ListType::kFtp:
      case ListType::kPop3:
      case ListType::kImap:
      case ListType::kSmtp: fn(GreetingChecks(type)); break;
      case ListType::kIpDetection: fn(methods_); break;
      case ListType::kDdns: fn(accounts_); break;
      case ListType::kNotification: fn(notifiers_); break;
    }
  }

 private:
  void PushTask(uint32_t type, uint32_t requester = 0);
  void ForcedUpdate();
  template <typename Record>
  void PushCheck(ListType list, const ItemEntry<Record>& entry);
  template <typename Record>
  void AfterAdd(ItemEntry<Record>& entry);
  // Writes the list's file; the changes waiting for it are then saved, or taken back when the
  // file could not be written. False when it could not.
  bool WriteList(ListType list);
  // The log's line for a file that could not be written, naming the console's changes waiting
  // for it that are taken back.
  void LogNotWritten(const std::string& fileName, ChangedFile file, const std::string& error);
  // A change just made: left waiting with its ticket handed to `ticket`, or, without one, saved
  // now. False when it was taken back.
  bool Settle(ChangeTicket change, ChangeTicket* ticket);
  // Calls `fn` with every live check of a check list that is not paused, until it returns false.
  template <typename Fn>
  void ForEachRunnableCheck(ListType list, Fn&& fn);
  com::Guid FindClass(ListType list, uint32_t pluginId);
  std::string ListPath(ListType list);

  SyncMutex lock_;
  EngineContext ctx_;
  ConsoleOutlet* outlet_ = nullptr;
  WaitingChanges waiting_;

  ItemList<DdnsAccount> accounts_{ListType::kDdns};
  ItemList<IpDetectionMethod> methods_{ListType::kIpDetection};
  ItemList<NotificationMethod> notifiers_{ListType::kNotification};
  ItemList<IcmpCheck> icmp_{ListType::kIcmp};
  ItemList<HttpCheck> http_{ListType::kHttp};
  ItemList<GreetingCheck> ftp_{ListType::kFtp};
  ItemList<GreetingCheck> pop3_{ListType::kPop3};
  ItemList<GreetingCheck> imap_{ListType::kImap};
  ItemList<GreetingCheck> smtp_{ListType::kSmtp};

  RecordQueue<IcmpJob>* icmpQueue_ = nullptr;
  RecordQueue<HttpJob>* httpQueue_ = nullptr;
  RecordQueue<GreetingJob>* greetingQueues_[4] = {};
  RecordQueue<DetectionJob>* detectionQueue_ = nullptr;
  RecordQueue<UpdateJob>* ddnsQueue_ = nullptr;
  RecordQueue<NotificationJob>* notificationQueue_ = nullptr;
  RecordQueue<ServiceTask>* taskQueue_ = nullptr;
};

// The order in which the lists are loaded and saved.
inline constexpr ListType kListOrder[] = {ListType::kIpDetection, ListType::kDdns, ListType::kNotification,
                                          ListType::kIcmp,        ListType::kHttp, ListType::kFtp,
                                          ListType::kPop3,        ListType::kImap, ListType::kSmtp};

}  // namespace velmora::engine
