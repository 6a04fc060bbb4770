#pragma once
// The central object of the service: it owns the nine item lists, holds the engine lock, and
// runs the timer handlers that schedule work onto the worker pools. Console connection threads
// call the same operations under the same lock, so console commands and timer work never
// interleave inside the engine. The engine only reads and marks items and pushes jobs; slow
// work runs in the workers without the engine lock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "service/engine/core/console_outlet.h"
#include "service/engine/core/jobs.h"
#include "service/engine/ipcache/ip_cache.h"
#include "service/engine/lists/item_list.h"
#include "service/engine/log/service_log.h"
#include "service/engine/settings/service_settings.h"
#include "service/engine/sync/guarded_flag.h"
#include "service/engine/sync/record_queue.h"
#include "service/engine/sync/sync_mutex.h"
#include "service/engine/records/ha_data.h"
#include "service/engine/records/taken_over_addresses.h"

namespace velmora::netif {
class Netif;
}
namespace velmora::net_interface {
class NetInterface;
}

namespace velmora::engine {

using records::ListType;

// Seconds since 1970-01-01 UTC; injectable so that timer logic is tested without waiting.
using NowFn = std::function<int64_t()>;
int64_t SystemNow();

// A steady clock in milliseconds, for waits shorter than the seconds of NowFn.
using NowMsFn = std::function<int64_t()>;
int64_t SteadyNowMs();

// Finds the plug-in class of a plug-in item (its list, its plug-in id); injectable for tests.
using ClassFinder = std::function<com::Guid(ListType list, int32_t pluginId)>;

// The shared objects the engine and its workers use.
struct EngineContext {
  ServiceSettings& settings;
  ServiceLog& log;
  IpCache& ipCache;
  GuardedFlag& listsChanged;
  GuardedFlag& ddnsRetry;
  NowFn now = SystemNow;
  ClassFinder findClass;  // FindPluginClass when empty
  // The machine's interfaces for the address take-over (the system's when null).
  netif::Netif* netif = nullptr;
  // Shuts the machine down when a standby asks for it (monitor::ShutdownSystem when empty).
  std::function<bool()> shutdownSystem;
  NowMsFn nowMs = SteadyNowMs;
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
  void RegisterQueue(int pool, RecordQueue<HaCommand>* queue);

  void SetConsoleOutlet(ConsoleOutlet* outlet) { outlet_ = outlet; }

  // Arms (true) or disarms the service's 1 s pending-failover timer; set by the service.
  using TimerSwitch = std::function<void(bool on)>;
  void SetPendingFailoverTimerSwitch(TimerSwitch timerSwitch);
  // The standby server calls this as it starts (true) and stops (false), from any thread: the
  // pending-failover timer runs only in between, and failed checks count toward a fail-over only
  // while it runs.
  void StandbyServerRunning(bool running);
  ConsoleOutlet* Outlet() { return outlet_; }

  // Start-up load (IP cache, lists in the order 7, 8, 9, 1 to 6) and shutdown save (every list
  // whatever changed), each under the engine lock.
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

  // --- high availability (engine_ha.cpp, engine_failover.cpp) ---
  monitor::ActiveData& Active() { return active_; }
  monitor::StandbyData& Standby() { return standby_; }
  void LoadStandbyFile();
  void LoadActiveFile();
  // Start-up, after Stdby.dat: the addresses this standby added before a restart, for the servers
  // that are still taken over and whose address its interface still holds, become its own again,
  // so that the fail-back can delete them. Entries that no longer hold are dropped from the file.
  void LoadTakenOverFile();
  void SaveStandbyFile();
  void SaveActiveFile();
  // A console save: the record is replaced by the one read from `data` once its file holds it;
  // the stored record's bytes are the answer. When the file cannot be written nothing changes,
  // the log says why and there is nothing to answer.
  std::optional<std::vector<uint8_t>> SetStandbyData(std::span<const uint8_t> data);
  std::optional<std::vector<uint8_t>> SetActiveData(std::span<const uint8_t> data);
  std::vector<uint8_t> GetStandbyText();
  std::vector<uint8_t> GetActiveText();

  // Applies the HaMode in force: the link and the standby server, and updating of the accounts
  // (on for a standalone or active node, off for a standby, unchanged in the taken-over modes).
  void ApplyHaMode(bool startup);
  void ReapplyHaMode() { ApplyHaMode(false); }
  // Leaves a taken-over mode the way it must be left (interface up again, taken-over server
  // given back), then sets the mode.
  void ForceHaMode(uint32_t mode);
  // The console's mode change: kForceMode forces the mode, kSetModeUnlessFailedOver sets it
  // unless the node is in a taken-over mode, each followed by ReapplyHaMode; other force values
  // change nothing. Returns the mode in force.
  uint32_t ChangeHaMode(uint32_t mode, uint32_t force);

  // What the console asks of the link to the standby.
  enum class LinkCommand : uint32_t { kGoodbye, kConnect, kReport, kAskFailback };
  void ActiveLinkCommand(LinkCommand command);
  // What the console asks of the standby server.
  enum class ListenCommand : uint32_t { kStop, kStart, kReport };
  void StandbyListenCommand(ListenCommand command);
  // MSG_TARGET_STATE of the named server to every console.
  void ReportServerState(const std::string& name);
  // Records a session's connection on the named server and logs it.
  void SetServerConnection(const std::string& name, uint32_t session, bool connected, uint32_t address,
                           uint32_t mask);
  struct Handshake {
    uint32_t procedure = 0;
    uint32_t address = 0;
    uint32_t mask = 0;
    bool takenOver = false;
  };
  std::optional<Handshake> GetServerHandshake(const std::string& name);

  // Active side: what the link hands over (HA_EVT_MESSAGE with the standby's message,
  // HA_EVT_RECONNECT, HA_EVT_DISCONNECTED).
  void HandlePeerMessage(uint32_t event, const wire::ProtocolMessage& message);

  // Standby side. The one place that decides what a failed service check means for a fail-over.
  // A check with its fail-over trigger set, failing on a standby (mode 2) whose standby server
  // runs with at least one active node connected and no fail-over pending, counts a failure on
  // the servers that bind its key; the first whose bound check passed its threshold is asked to
  // release, when its active is connected. The log says which server was asked and why, or why
  // a server that passed its threshold was not.
  void RequestFailover(uint32_t checkKey, bool trigger, const std::string& target);
  void RequestFailoverByName(const std::string& name);
  void OnActiveLost(const std::string& name);
  void OnFailoverReleased(const std::string& name);
  void OnForcedFailoverFailed(const std::string& name);
  void OnForcedFailoverDone(const std::string& name);
  // Gives a taken-over server back at its active's request: the answer's data (procedure,
  // address, mask) when released, nothing when refused.
  std::optional<std::vector<uint8_t>> HandleFailbackRequest(const std::string& name);
  void OnPendingFailoverTimer();
  void ExecuteFailover(const std::string& name);
  bool ReleaseTakenOverServer(ha::MonitoredServer& server, bool forced);

  // --- list operations (each under the engine lock) ---
  void LoadList(ListType list);
  void SaveList(ListType list);
  bool PurgeDeletedItems(ListType list, int64_t now);
  void ScheduleDueItems(ListType list, int64_t now);
  // The console's changes. Each is written to the list file before it is made and answered: a
  // change whose list file cannot be written is not made (the list stays as it was, the log says
  // why once) and answers nothing.
  // The stored record's bytes, as the console is answered; nothing when the data is not a record
  // of the list or the list could not be saved.
  std::optional<std::vector<uint8_t>> AddListItem(ListType list, std::span<const uint8_t> data);
  bool ModifyListItem(ListType list, std::span<const uint8_t> data);
  bool DeleteListItem(ListType list, uint32_t id);
  // The record of the item at `cursor`, skipping deleted items (the cursor moves past them);
  // false at the end of the list.
  bool GetListItem(ListType list, size_t& cursor, std::vector<uint8_t>& data);
  void RunCheckNow(ListType list, uint32_t id);
  void RunDetectionNow(uint32_t id);
  void RunDdnsNow(uint32_t id);
  bool GetNextMethodAddress(size_t& cursor, uint32_t& methodId, std::string& address);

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
  void PushHa(uint32_t command, uint32_t session = 0, wire::ProtocolMessage message = {});
  void SendToStandby(uint16_t code, std::vector<uint8_t> data = {});
  void SendToSession(uint32_t session, uint16_t code, std::vector<uint8_t> data = {});
  void SetMode(uint32_t mode);
  netif::Netif& Interfaces();
  bool Shutdown();
  // Active side: prepares the role the standby's HA_INIT or HA_FAILBACK_OK gives (procedure,
  // address, mask); the HA_READY data on success.
  std::optional<std::vector<uint8_t>> PrepareActiveRole(const wire::ProtocolMessage& message, bool failback);
  void OnStandbyMessage(const wire::ProtocolMessage& message);
  // Active side: deletes the extra production address added for ha::FAILOVER_ADD_IP, if any, and
  // ends that release action.
  void DropAddedAddress();
  void ClearPendingRecord();
  bool StandbyHasActiveNodes() const;
  // Announces an address that moved to this machine; a failure is logged, the move stands.
  void AnnounceMovedAddress(net_interface::NetInterface& nic, uint32_t address);
  // The state file of the addresses this standby added at take-overs (engine_taken_over.cpp).
  void RememberTakenOverAddress(const monitor::TakenOverAddress& entry);
  void ForgetTakenOverAddress(const std::string& server);
  void SaveTakenOverFile();
  void ForcedUpdate();
  template <typename Record>
  void PushCheck(ListType list, const ItemEntry<Record>& entry);
  template <typename Record>
  void AfterAdd(ItemEntry<Record>& entry);
  // Calls `fn` with every live check of a check list that is not paused, until it returns false.
  template <typename Fn>
  void ForEachRunnableCheck(ListType list, Fn&& fn);
  com::Guid FindClass(ListType list, uint32_t pluginId);
  std::string ListPath(ListType list);
  // Writes a data file as a console's change leaves it; false, logged, when it could not.
  bool SaveChange(std::string_view fileName, std::span<const uint8_t> bytes);

  SyncMutex lock_;
  EngineContext ctx_;
  ConsoleOutlet* outlet_ = nullptr;
  std::atomic<bool> standbyServerRunning_{false};
  std::mutex timerSwitchMutex_;
  TimerSwitch pendingFailoverTimer_;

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
  RecordQueue<HaCommand>* haQueue_ = nullptr;

  monitor::ActiveData active_;
  monitor::StandbyData standby_;
  // The addresses this standby added at take-overs and has not given back.
  std::vector<monitor::TakenOverAddress> takenOverAddresses_;
  // The server whose release was asked for, and when (0: unset).
  std::string pendingName_;
  int64_t pendingSinceMs_ = 0;
};

// The order in which the lists are loaded and saved.
inline constexpr ListType kListOrder[] = {ListType::kIpDetection, ListType::kDdns, ListType::kNotification,
                                          ListType::kIcmp,        ListType::kHttp, ListType::kFtp,
                                          ListType::kPop3,        ListType::kImap, ListType::kSmtp};

}  // namespace velmora::engine
