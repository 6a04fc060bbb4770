#pragma once
// The high-availability pair's role in this service: what the node does as the active
// (production) node or as the standby of a pair, the two records and their files, the mode, and
// how the production role moves between the nodes. The engine keeps the lists and the updates;
// this role asks it to switch the accounts, to queue updates and to raise events.
//
// A fail-over, top to bottom:
//  1. The standby decides (failover.cpp): a failed check with its fail-over trigger set counts on
//     the servers that bind it (RequestFailover); past the threshold the server's active is asked
//     to release (HA_FAILOVER_REQUEST on its session) and the request is pending. The console
//     can ask the same (RequestFailoverByName).
//  2. The active releases (active_side.cpp): its link worker (ha_link_worker.cpp) hands the
//     request to HandlePeerMessage, which drops the production address or switches its interface
//     off, stops updating its accounts and answers HA_FAILOVER_DONE (or HA_FAILOVER_FAILED, and
//     the standby then asks it to shut its machine down).
//  3. The standby takes over (failover.cpp): its session (standby_session.cpp) hears the answer
//     and ExecuteFailover switches the server's accounts or adds its production address. It does
//     so without an answer once the request is 3 s old (OnPendingFailoverTimer), and at once when
//     the active's link ends without a goodbye (OnActiveLost, standby_server.cpp). The addresses
//     it added are kept in Takeover.dat (taken_over_file.cpp) for the fail-back after a restart.
//  4. The fail-back: the active asks (HA_FAILBACK_REQUEST), the standby gives the server back
//     (HandleFailbackRequest) and answers HA_FAILBACK_OK, and the active takes its role again.
//
// Everything here runs under the engine's lock. The link to the standby and the standby server run
// on the high-availability link pool and the standby's session threads; they call in here, and
// this role queues their work as HaCommand jobs (pair_modes.cpp).

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/netif/netif.h"
#include "plugins/common/net_interface/net_interface.h"
#include "protocol/wire/protocol_message.h"
#include "service/engine/core/monitor_engine.h"
#include "service/engine/sync/record_queue.h"
#include "service/monitor/pair/ha_data.h"
#include "service/monitor/pair/link_commands.h"
#include "service/monitor/pair/taken_over_addresses.h"

namespace velmora::pair {

// A steady clock in milliseconds, for the pending request's 3 s; injectable for tests.
using NowMsFn = std::function<int64_t()>;
int64_t SteadyNowMs();

// What the role takes from the machine; each injectable so that tests need no root or network.
struct PairContext {
  // The machine's interfaces for the address take-over (the system's when null).
  netif::Netif* netif = nullptr;
  // Shuts the machine down when a standby asks for it (ShutdownSystem when empty).
  std::function<bool()> shutdownSystem;
  NowMsFn nowMs = SteadyNowMs;
};

class PairRole {
 public:
  explicit PairRole(engine::MonitorEngine& engine, PairContext context = {});
  PairRole(const PairRole&) = delete;
  PairRole& operator=(const PairRole&) = delete;

  engine::MonitorEngine& Engine() { return engine_; }
  // The queue of the high-availability link pool; set before anything is queued.
  void SetLinkQueue(engine::RecordQueue<HaCommand>* queue) { haQueue_ = queue; }
  ActiveData& Active() { return active_; }
  StandbyData& Standby() { return standby_; }
  // The HaMode in force.
  uint32_t Mode() const;
  // Writes a line to the service's log.
  void Log(const std::string& line);

  // --- the service's start, stop and timers (pair_role.cpp) ---
  // Start-up, after the engine's lists: the records and the taken-over addresses, then the mode.
  void Load();
  // Stop: the link to the standby ends without a goodbye (so a standby takes over at once) or the
  // standby server stops, and both records are written.
  void Stop();
  // The 120 s tick: a record that changed is written.
  void OnSaveTimer();
  // The 30 s tick: the standby's heartbeat to its active nodes, and the active's reconnect.
  void OnHeartbeatTimer();
  // Arms (true) or disarms the service's 1 s pending-failover timer; set by the service.
  using TimerSwitch = std::function<void(bool on)>;
  void SetPendingFailoverTimerSwitch(TimerSwitch timerSwitch);
  // The standby server calls this as it starts (true) and stops (false), from any thread: the
  // pending-failover timer runs only in between, and failed checks count toward a fail-over only
  // while it runs.
  void StandbyServerRunning(bool running);

  // --- records and files (pair_files.cpp) ---
  void LoadStandbyFile();
  void LoadActiveFile();
  void SaveStandbyFile();
  void SaveActiveFile();
  // A console save: the record is replaced by the one read from `data` once its file holds it;
  // the stored record's bytes are the answer. When the file cannot be written nothing changes,
  // the log says why and there is nothing to answer.
  std::optional<std::vector<uint8_t>> SetStandbyData(std::span<const uint8_t> data);
  std::optional<std::vector<uint8_t>> SetActiveData(std::span<const uint8_t> data);
  std::vector<uint8_t> GetStandbyText();
  std::vector<uint8_t> GetActiveText();

  // --- the mode and the console's commands (pair_modes.cpp) ---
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
  // What a standby greets a connecting active with: its server's procedure, address and mask,
  // and whether the standby holds the server's role.
  struct Handshake {
    uint32_t procedure = 0;
    uint32_t address = 0;
    uint32_t mask = 0;
    bool takenOver = false;
  };
  std::optional<Handshake> GetServerHandshake(const std::string& name);

  // --- the active side (active_side.cpp) ---
  // What the link hands over: HA_EVT_MESSAGE with the standby's message, HA_EVT_RECONNECT,
  // HA_EVT_DISCONNECTED.
  void HandlePeerMessage(uint32_t event, const wire::ProtocolMessage& message);

  // --- the standby side (failover.cpp) ---
  // The one place that decides what a failed service check means for a fail-over. A check with
  // its fail-over trigger set, failing on a standby (mode 2) whose standby server runs with at
  // least one active node connected and no fail-over pending, counts a failure on the servers
  // that bind its key; the first whose bound check passed its threshold is asked to release,
  // when its active is connected. The log says which server was asked and why, or why a server
  // that passed its threshold was not.
  void RequestFailover(uint32_t checkKey, bool trigger, const std::string& target);
  void RequestFailoverByName(const std::string& name);
  void OnActiveLost(const std::string& name);
  void OnFailoverReleased(const std::string& name);
  void OnForcedFailoverFailed(const std::string& name);
  void OnForcedFailoverDone(const std::string& name);
  void OnPendingFailoverTimer();
  // Gives a taken-over server back at its active's request: the answer's data (procedure,
  // address, mask) when released, nothing when refused.
  std::optional<std::vector<uint8_t>> HandleFailbackRequest(const std::string& name);

  // --- the taken-over addresses (taken_over_file.cpp) ---
  // Start-up, after Stdby.dat: the addresses this standby added before a restart, for the servers
  // that are still taken over and whose address its interface still holds, become its own again,
  // so that the fail-back can delete them. Entries that no longer hold are dropped from the file.
  void LoadTakenOverFile();

 private:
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
  // Active side: deletes the extra production address added for FAILOVER_ADD_IP, if any, and
  // ends that release action.
  void DropAddedAddress();
  // Announces an address that moved to this machine; a failure is logged, the move stands.
  void AnnounceMovedAddress(net_interface::NetInterface& nic, uint32_t address);

  // Standby side.
  void ExecuteFailover(const std::string& name);
  bool ReleaseTakenOverServer(ha::MonitoredServer& server, bool forced);
  void ClearPendingRecord();
  bool StandbyHasActiveNodes() const;
  void RememberTakenOverAddress(const TakenOverAddress& entry);
  void ForgetTakenOverAddress(const std::string& server);
  void SaveTakenOverFile();

  engine::MonitorEngine& engine_;
  PairContext ctx_;
  engine::RecordQueue<HaCommand>* haQueue_ = nullptr;
  std::atomic<bool> standbyServerRunning_{false};
  std::mutex timerSwitchMutex_;
  TimerSwitch pendingFailoverTimer_;

  ActiveData active_;
  StandbyData standby_;
  // The addresses this standby added at take-overs and has not given back.
  std::vector<TakenOverAddress> takenOverAddresses_;
  // The server whose release was asked for, and when (0: unset).
  std::string pendingName_;
  int64_t pendingSinceMs_ = 0;
};

}  // namespace velmora::pair
