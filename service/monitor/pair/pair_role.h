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
//     so without an answer once the request is 3 s old (OnPendingFailoverTimer, which then ends
//     that active's link, so that the active learns it was taken over), and at once when
//     the active's link ends without a goodbye (OnActiveLost, standby_server.cpp). The addresses
//     it added are kept in Takeover.dat (taken_over_file.cpp) for the fail-back after a restart.
//     It announces the address at once, again a few times over the next seconds, and whenever
//     the active links again (announcements.cpp: one function announces, for either side; its
//     callers choose when and how often).
//  4. The fail-back: the active asks (HA_FAILBACK_REQUEST), the standby gives the server back
//     (HandleFailbackRequest) and answers HA_FAILBACK_OK, and the active takes its role again.
//
// The active keeps its production address until the standby holds it: a link that ends by
// itself (the standby stopped, crashed or went silent) changes nothing but that the link thread
// tries it again by itself. Only the standby takes the address away (active_claims.cpp): while
// the node holds the production address its interface is listened to, and another machine
// announcing the address while the standby is linked is an address conflict, which the active
// reports and defends (RFC 5227 section 2.4); while the link is down, or when the standby's own
// hardware address claims it after the standby has been silent as long as it waits before it
// takes over, the active asks who holds the address (ARP probes, which it sends while it keeps
// the address), gives the role up when another machine answers, and announces the address again
// when none does. Whatever the cause, the active leaves its role through LeaveProductionRole.
//
// The pair's state is on disk before it is acted on: the mode (Conf.dat), the taken-over flags
// (Stdby.dat), the addresses the standby took over (Takeover.dat), the active's release action
// and the address it holds (Release.dat, release_file.cpp), and the accounts switched by a
// fail-over, each written when it changes; so a node killed at any moment starts again in the
// role it had.
//
// Everything here runs under the engine's lock. The link to the standby and the standby server run
// on the high-availability link pool and the standby's session threads; they call in here, and
// this role queues their work as HaCommand jobs (pair_modes.cpp).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/netif/arp_watch.h"
#include "platform/netif/netif.h"
#include "plugins/common/net_interface/net_interface.h"
#include "protocol/wire/protocol_message.h"
#include "service/engine/core/monitor_engine.h"
#include "service/engine/sync/record_queue.h"
#include "service/monitor/pair/ha_data.h"
#include "service/monitor/pair/link_commands.h"
#include "service/monitor/pair/release_state.h"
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
  // The machine's interfaces the role works on.
  netif::Netif& Interfaces();

  // --- the service's start, stop and timers (pair_role.cpp) ---
  // Start-up, after the engine's lists: the records and the taken-over addresses, then the mode.
  void Load();
  // Stop: the link to the standby ends without a goodbye (so a standby takes over at once) or the
  // standby server stops, and both records are written.
  void Stop();
  // The 120 s tick: a record that changed is written.
  void OnSaveTimer();
  // True while a record waits to be written by that tick.
  bool HasUnsavedChanges();
  // The 30 s tick: the standby's heartbeat to its active nodes, and the active's reconnect.
  void OnHeartbeatTimer();
  // Arms (true) or disarms the service's 1 s pending-failover timer; set by the service.
  using TimerSwitch = std::function<void(bool on)>;
  void SetPendingFailoverTimerSwitch(TimerSwitch timerSwitch);
  // The standby server calls this as it starts (true) and stops (false), from any thread: the
  // pending-failover timer runs only in between, and failed checks count toward a fail-over only
  // while it runs.
  void StandbyServerRunning(bool running);
  // The 1 s tick (while the standby server runs): the repeated announcements of taken-over
  // addresses that are due (announcements.cpp).
  void OnAnnouncementTimer();

  // --- records and files (pair_files.cpp) ---
  void LoadStandbyFile();
  void LoadActiveFile();
  void SaveStandbyFile();
  void SaveActiveFile();
  // A console save: the record is replaced by the one read from `data` once its file holds it;
  // the stored record's bytes are the answer. When the file cannot be written nothing changes,
  // and the log and `error` (when given) say why. What the node holds is kept: the active's
  // release action and its address, the standby's addresses of servers still taken over.
  std::optional<std::vector<uint8_t>> SetStandbyData(std::span<const uint8_t> data, std::string* error = nullptr);
  std::optional<std::vector<uint8_t>> SetActiveData(std::span<const uint8_t> data, std::string* error = nullptr);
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
  // change nothing. The mode is written to Conf.dat before anything is done for it: when it
  // cannot be, nothing changes, the log and `error` (when given) say why, and nothing is
  // returned. Otherwise returns the mode in force.
  std::optional<uint32_t> ChangeHaMode(uint32_t mode, uint32_t force, std::string* error = nullptr);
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
  // HA_EVT_DISCONNECTED (as OnLinkDisconnected for a disconnect of unnamed cause).
  void HandlePeerMessage(uint32_t event, const wire::ProtocolMessage& message);
  // A disconnect asked for (HA_CMD_DISCONNECT): the link is down, and the node leaves its
  // production role for that cause (which drops the extra production address).
  void OnLinkDisconnected(LeaveCause cause);
  // The link ended by itself: the node keeps what it holds, and asks whether another machine
  // holds the production address now (the standby may have taken over before this side found
  // the link's end).
  void OnLinkEnded();

  // --- claims on the production address (active_claims.cpp) ---
  // The interface on which this node holds the production address (0: none), to be listened
  // to, whatever the mode.
  uint32_t ClaimWatchInterface();
  // An ARP packet heard there. Another hardware address that says it has the production address
  // is a conflict while the standby is linked (heard within the heartbeat period): the node
  // keeps the address, defends it and reports the claimer. While the link is down, or when the
  // claimer is the standby and has been silent as long as it waits before it takes over, it is
  // checked: the node asks who holds the address, keeping it meanwhile, and leaves its role when
  // another machine answers. A packet from the standby's link address tells the standby's
  // hardware address.
  void OnArpHeard(const netif::HeardArp& arp);
  // The steps of a check and a defence that are due (the probes, the end of a check that nobody
  // answered, a defence held back by its rate), and once a link is up the question for the
  // standby's hardware address; how long until the next step is due, nothing when none is.
  std::optional<std::chrono::milliseconds> OnClaimTimer();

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
  // The named server's active linked again while its server is taken over: the address is
  // announced again, now and a few times over the next seconds (announcements.cpp).
  void AnnounceTakenOver(const std::string& name);

  // --- the taken-over addresses (taken_over_file.cpp) ---
  // Start-up, after Stdby.dat: the addresses this standby added before a restart, for the servers
  // that are still taken over and whose address its interface still holds as one this system
  // added (netif::Address::addedHere), become its own again, so that the fail-back can delete
  // them. An entry is adopted only when it names a monitored server and exactly that server's
  // address and mask on the standby's interface; an address of a take-over cut short (its server
  // not taken over) is deleted. A damaged file is kept aside.
  void LoadTakenOverFile();

  // --- the active's release action (release_file.cpp) ---
  // Start-up, after Activ.dat: the release action in force before a restart and the extra
  // production address, when the production interface still holds it as one this system added.
  // A file that names one of the interface's own addresses as the added one, or another
  // interface, or a damaged file, is kept aside with a log line.
  void LoadReleaseFile();

 private:
  // The bytes of the pair's state file `name` in the Data folder, read as ReadDataFile reads
  // (a file past its cap is set aside), the log told why a file that is there was not read.
  std::optional<std::vector<uint8_t>> ReadStateFile(const std::string& name);
  void PushHa(uint32_t command, uint32_t session = 0, wire::ProtocolMessage message = {});
  void SendToStandby(uint16_t code, std::vector<uint8_t> data = {});
  void SendToSession(uint32_t session, uint16_t code, std::vector<uint8_t> data = {});
  // Sets the mode and writes Conf.dat; a write that fails is logged, and the save tick tries again.
  void SetMode(uint32_t mode);
  // The same for the console's change, which may only be made once written (written with the
  // other changes then waiting): false, with why in `error` (when given) and the mode as it was.
  bool StoreMode(uint32_t mode, std::string* error);
  // Writes the accounts' update flags as a fail-over leaves them (the failed-over modes keep them).
  void SaveAccounts();
  bool Shutdown();
  // What forcing a mode does before it sets it, from a failed-over mode.
  void LeaveFailedOverMode(uint32_t current);
  // Logs the line of a failed step, then a line with its cause.
  void LogFailure(const std::string& line, const std::string& cause, const std::string& server = {});

  // Active side: prepares the role the standby's HA_INIT or HA_FAILBACK_OK gives (procedure,
  // address, mask); the HA_READY data on success, else nothing and the cause in `why`.
  std::optional<std::vector<uint8_t>> PrepareActiveRole(const wire::ProtocolMessage& message, bool failback,
                                                        std::string& why);
  void OnStandbyMessage(const wire::ProtocolMessage& message);
  // Active side: the one way out of the production role, whatever the cause. The causes that
  // hand production to the standby drop the extra production address or switch the production
  // interface off (as the release action says), take the node offline (updating off, mode 3,
  // reported), answer the standby where it asked, log the cause, raise the fail-over event and
  // shut the machine down when ActiveData asks for that at a fail-over; a node offline already
  // that holds nothing is left as it is. The administrator's causes (a mode change, a
  // disconnect, the service's stop) drop the extra address and end its release action, and
  // leave the mode and the interface as they are. False only when the standby's request could
  // not be carried out (it is answered HA_FAILOVER_FAILED).
  bool LeaveProductionRole(LeaveCause cause);
  // Active side: gives the production role up as the release action says; false, with the
  // cause in `why`, when there is none in force or the step failed.
  bool ReleaseProductionRole(std::string& why);
  // Active side: updating off, mode offline, reported to the consoles.
  void GoOffline();
  // Active side: deletes the extra production address added for FAILOVER_ADD_IP, if any, and
  // ends that release action.
  void DropAddedAddress();
  // Active side: whether the node holds the production address: the extra address it added, or
  // the production interface, switched on, whose own address the standby takes over.
  bool HoldsProduction();
  void PushDisconnect(LeaveCause cause);

  // Claims (active_claims.cpp): whether the standby counts as linked now.
  bool StandbyLinked(int64_t nowMs) const;
  // Whether a claim from `claimer` may be the standby's take-over: it is the standby's hardware
  // address, and the standby has been silent as long as it waits before it takes over.
  bool StandbyMayHaveTakenOver(const netif::HardwareAddress& claimer, int64_t nowMs) const;
  // A check begins (again) with its first probe; the claimer is none for the link's end.
  void StartClaimCheck(int64_t nowMs, std::optional<netif::HardwareAddress> claimer);
  void SendClaimProbe();
  // Announces the production address again, at most once a second; held back until then.
  void DefendAddress(int64_t nowMs);
  // The log line and the event of an address conflict, at most once a minute.
  void ReportConflict(const netif::HardwareAddress& claimer, int64_t nowMs);
  // Active side: the release action in force, the address context and what Release.dat keeps.
  void SetRelease(const ReleaseState& state, uint32_t context);
  void SaveReleaseFile();

  // Announcements (announcements.cpp). The one function that tells the network that the
  // production address `address` is at this node's interface `index` (gratuitous ARP); a failure
  // is logged, and whatever moved the address stands.
  void AnnounceAddress(uint32_t index, uint32_t address);
  // Announces now and again a few times over the next seconds, while the server stays taken over.
  void AnnounceRepeatedly(const std::string& server, uint32_t index, uint32_t address);

  // Standby side.
  void ExecuteFailover(const std::string& name);
  // Takes the server's production address over; false with the cause in `why`.
  bool TakeOverAddress(ha::MonitoredServer& server, std::string& why);
  // Marks the server taken over (with the mode) or not, and writes Stdby.dat.
  void StoreTakenOver(ha::MonitoredServer& server, bool takenOver);
  // Gives a taken-over server back and stores it; false when refused (not released, not forced).
  bool ReleaseTakenOverServer(ha::MonitoredServer& server, bool forced);
  void ClearPendingRecord();
  bool StandbyHasActiveNodes() const;
  void RememberTakenOverAddress(const TakenOverAddress& entry);
  void ForgetTakenOverAddress(const std::string& server);
  void SaveTakenOverFile();
  // After a console's save: the servers the new record still has taken over, with the address
  // this standby added for them, keep its context from the record `before`; the other entries
  // are forgotten.
  void KeepTakenOverAddresses(const ha::StandbyFields& before);
  // Whether an entry names a monitored server and exactly its address on the standby's interface
  // (`interfaceIndex`); the server when it does.
  std::optional<ha::MonitoredServer> ServerOfEntry(const TakenOverAddress& entry, uint32_t interfaceIndex);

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
  // The taken-over addresses still to be announced again: the server, where its address is.
  struct Announcing {
    std::string server;
    uint32_t index = 0;
    uint32_t address = 0;
    int64_t dueMs = 0;
    int64_t pauseMs = 0;
    int left = 0;
  };
  std::vector<Announcing> announcing_;
  // What Release.dat holds.
  ReleaseState release_;
  // The active's link to its standby: open since the standby's first message, and when the
  // standby was heard last.
  bool linkUp_ = false;
  int64_t standbyHeardMs_ = 0;
  // The standby's hardware address on the production network, as it answered for its link
  // address, and whether the link up now has asked it.
  std::optional<netif::HardwareAddress> standbyHardware_;
  bool standbyHardwareAsked_ = false;
  // Claims on the production address: a check under way (when it began, the probes sent, the
  // claimer heard last, none for a check made at the link's end, and the claimer heard before
  // the last probe went out), the last defence and one held back, the last report of a conflict.
  struct ClaimCheck {
    int64_t sinceMs = 0;
    int probesSent = 0;
    std::optional<netif::HardwareAddress> claimer;
    std::optional<netif::HardwareAddress> asked;
  };
  std::optional<ClaimCheck> claimCheck_;
  std::optional<int64_t> lastDefenceMs_;
  bool defenceDue_ = false;
  std::optional<int64_t> lastConflictReportMs_;
};

}  // namespace velmora::pair
