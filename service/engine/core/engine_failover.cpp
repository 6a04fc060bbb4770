// Fail-over and fail-back. The active side prepares its role when the standby greets it,
// releases it when asked (dropping its extra address or switching its interface off), shuts
// its machine down when forced, and takes the role back at fail-back. The standby side asks an
// active node to release, takes a server over by its dynamic-DNS account or by adding its
// production address, falls back to a take-over when the request stays unanswered for 3 s or
// the active vanishes without a goodbye, and gives a server back. Whichever node an address
// moves to announces it on its interface. Everything runs under the engine lock; the only
// network operations under it are the address operations and their announcements.
#include <algorithm>

#include "plugins/common/event_table.h"
#include "plugins/common/net_interface/net_interface.h"
#include "platform/persist/le_writer.h"
#include "service/engine/core/monitor_engine.h"
#include "protocol/records/record_ids.h"
#include "protocol/wire/message_data.h"

namespace velmora::engine {

using namespace plugins;

namespace {

// How long a standby waits for an answer to its failover request before OnPendingFailoverTimer
// takes the server over itself, on the ctx_.nowMs clock.
constexpr int64_t kPendingTimeoutMs = 3000;

// Three 32-bit fields in order, 12 bytes: the failback answer of procedure, address and mask, the
// size HA_FAILBACK_OK checks for.
std::vector<uint8_t> Triple(uint32_t a, uint32_t b, uint32_t c) {
  persist::LeWriter w;
  w.WriteU32(a);
  w.WriteU32(b);
  w.WriteU32(c);
  return w.Take();
}

// Two 32-bit fields, the HA_READY data of a query-IP role: the interface's first address and its
// mask; other procedures answer HA_READY with no data.
std::vector<uint8_t> Pair(uint32_t a, uint32_t b) {
  persist::LeWriter w;
  w.WriteU32(a);
  w.WriteU32(b);
  return w.Take();
}

// "<count> times, more than its threshold <threshold>" for the named server's check of that key.
std::string FailureCountText(const monitor::StandbyData& standby, const std::string& name, uint32_t key) {
  // Empty when the server or a check with that key is not found, so the failure text then ends
  // right after "failed ".
  const auto server = standby.FindServer(name);
  if (!server) return {};
  const auto check = std::find_if(server->boundChecks.begin(), server->boundChecks.end(),
                                  [key](const ha::BoundCheck& c) { return c.key == key; });
  if (check == server->boundChecks.end()) return {};
  return std::to_string(check->failureCount) + " times, more than its threshold " + std::to_string(check->threshold);
}

// Gives the production role up as the release action says; false when there is none in force
// or the step failed.
bool ReleaseAddress(monitor::ActiveData& active, netif::Netif& interfaces) {
  // DNS needs no local step; add-IP deletes the address added at preparation and clears the
  // context so a later DropAddedAddress does nothing; query-IP switches off the interface whose
  // index was kept as the context.
  switch (active.ReleaseAction()) {
    case ha::FAILOVER_DNS: return true;
    case ha::FAILOVER_ADD_IP: {
      net_interface::NetInterface nic = net_interface::NetInterface::FromContext(active.TakeoverContext(), interfaces);
      if (!nic.DeleteAddedAddress()) return false;
      active.SetTakeoverContext(0);
      return true;
    }
    case ha::FAILOVER_QUERY_IP:
      return net_interface::NetInterface(interfaces).SetInterfaceUp(active.TakeoverContext(), false);
    default: return false;
  }
}

}  // namespace

// A failed announcement is only logged: the address has moved already.
void MonitorEngine::AnnounceMovedAddress(net_interface::NetInterface& nic, uint32_t address) {
  if (!nic.AnnounceAddress(address)) ctx_.log.Write("The moved address could not be announced on its interface");
}

// --- active side ---

std::optional<std::vector<uint8_t>> MonitorEngine::PrepareActiveRole(const wire::ProtocolMessage& message,
                                                                     bool failback) {
  // The message carries procedure, address and mask, 12 bytes; a shorter one fails the
  // preparation.
  auto reader = wire::DataReader(message);
  uint32_t procedure = 0;
  uint32_t address = 0;
  uint32_t mask = 0;
  if (!reader.ReadU32(procedure) || !reader.ReadU32(address) || !reader.ReadU32(mask)) return std::nullopt;
  std::vector<uint8_t> ready;
  if (procedure == ha::FAILOVER_ADD_IP || procedure == ha::FAILOVER_QUERY_IP) {
    std::string mac;
    net_interface::NetInterface nic(Interfaces());
    // Both address procedures need the interface chosen by this node's configured MAC; without it
    // the preparation fails.
    if (!active_.GetInterfaceMac(mac) || !nic.SelectByMac(mac, false)) return std::nullopt;
    if (procedure == ha::FAILOVER_ADD_IP) {
      // A link made again after a broken frame finds the address still added: it stays.
      const auto held = net_interface::NetInterface::FromContext(active_.TakeoverContext(), Interfaces());
      // The address is added only when the kept context names other addresses or the interface
      // lacks it; the new context is kept for a later release.
      if (!held.ContextNames(address, mask) || !nic.HasAddress(address, mask)) {
        // The Windows 2000 test of the original platform always holds here.
        if (!nic.AddAddress(address, mask)) return std::nullopt;
        active_.SetTakeoverContext(nic.context());
      }
      // Announced even when the address was present already.
      AnnounceMovedAddress(nic, address);
    } else {
      // At failback the interface switched off at release is brought up again; at a first greeting
      // fewer than two interfaces fail the preparation.
      if (failback) {
        if (!nic.SetInterfaceUp(nic.index(), true)) return std::nullopt;
      } else if (nic.CountInterfaces() < 2) {
        return std::nullopt;
      }
      uint32_t own = 0;
      uint32_t ownMask = 0;
      if (!nic.GetFirstAddress(own, ownMask)) return std::nullopt;
      // The interface index stands as the context; ReleaseAddress switches this index off.
      active_.SetTakeoverContext(nic.index());
      if (failback) AnnounceMovedAddress(nic, own);  // the standby held it until now
      ready = Pair(own, ownMask);
    }
  } else if (procedure != ha::FAILOVER_DNS) {
    return std::nullopt;
  }
  // The procedure becomes the release action only after every step succeeded, so a failed
  // preparation leaves the earlier action in force.
  active_.SetReleaseAction(static_cast<int32_t>(procedure));
  return ready;
}

// Called from HandlePeerMessage, which holds the engine lock.
void MonitorEngine::OnStandbyMessage(const wire::ProtocolMessage& message) {
  auto& log = ctx_.log;
  switch (message.Code()) {
    // A failed preparation drops the link instead of answering; success answers HA_READY with the
    // role's data.
    case HA_INIT: {
      const auto ready = PrepareActiveRole(message, false);
      if (!ready) {
        PushHa(HA_CMD_DISCONNECT);
        log.Write("Error during initialization phase.");
        return;
      }
      SendToStandby(HA_READY, *ready);
      log.Write("Successfuly connected!");
      return;
    }
    case HA_FAILOVER_REQUEST:
      // All accounts are marked not updated only after the release worked; a failed release leaves
      // this node active and tells the standby.
      if (!ReleaseAddress(active_, Interfaces())) {
        SendToStandby(HA_FAILOVER_FAILED);
        log.Write("Error during failover operation. Start abort procedure.");
        return;
      }
      SetAccountsUpdated(kAllAccounts, false);
      SendToStandby(HA_FAILOVER_DONE);
      SetMode(HA_MODE_OFFLINE);
      PushHa(HA_CMD_REPORT_MODE);
      log.Write("Failover successfuly executed!");
      RaiseEvent(EVG_FAILOVER, EVT_FAILOVER_COMMAND_OK, std::nullopt);
      // The machine shutdown comes last, after the standby has its answer and the event is raised.
      if (active_.Fields().shutdownAtFailover) Shutdown();
      return;
    // Done is sent and the node goes offline only when Shutdown succeeded.
    case HA_FORCE_SHUTDOWN:
      if (!Shutdown()) {
        SendToStandby(HA_FORCE_FAILED);
        log.Write("Error during failover force procedure.");
        RaiseEvent(EVG_FAILOVER, EVT_FAILOVER_COMMAND_FAILED, std::nullopt);
        return;
      }
      SendToStandby(HA_FORCE_DONE);
      SetMode(HA_MODE_OFFLINE);
      PushHa(HA_CMD_REPORT_MODE);
      SetAccountsUpdated(kAllAccounts, false);
      log.Write("Failover force procedure: System Shut Down!");
      RaiseEvent(EVG_FAILOVER, EVT_FAILOVER_COMMAND_OK, std::nullopt);
      return;
    case HA_INIT_TAKEN_OVER:
      // The standby holds the production address now; an extra one this node still holds (its
      // link ended by a broken frame, which keeps it) would be a second copy on the network.
      DropAddedAddress();
      if (ctx_.settings.GetHaMode() != HA_MODE_OFFLINE) {
        SetMode(HA_MODE_OFFLINE);
        PushHa(HA_CMD_REPORT_MODE);
        SetAccountsUpdated(kAllAccounts, false);
      }
      return;
    case HA_FAILBACK_OK: {
      // Fewer than 12 bytes, the three fields PrepareActiveRole reads, is ignored without an
      // answer.
      if (message.Data().size() < 12) return;
      const auto ready = PrepareActiveRole(message, true);
      if (!ready) {
        log.Write("Error during failback operation.");
        RaiseEvent(EVG_FAILOVER, EVT_FAILBACK_COMMAND_FAILED, std::nullopt);
        return;
      }
      SendToStandby(HA_READY, *ready);
      // Accounts are marked updated and a dynamic-DNS update is queued before the mode turns
      // active.
      SetAccountsUpdated(kAllAccounts, true);
      QueueDdnsUpdate(records::kNoId);
      SetMode(HA_MODE_ACTIVE);
      PushHa(HA_CMD_REPORT_MODE);
      log.Write("Failback successfuly executed!");
      RaiseEvent(EVG_FAILOVER, EVT_FAILBACK_COMMAND_OK, std::nullopt);
      return;
    }
    default: return;
  }
}

// Takes the engine lock that every handler below runs under; a disconnect drops any address this
// node added.
void MonitorEngine::HandlePeerMessage(uint32_t event, const wire::ProtocolMessage& message) {
  ScopedLock lock(lock_);
  switch (event) {
    case HA_EVT_MESSAGE: OnStandbyMessage(message); break;
    case HA_EVT_RECONNECT: PushHa(HA_CMD_CONNECT); break;
    case HA_EVT_DISCONNECTED: DropAddedAddress(); break;
    default: break;
  }
}

// Acts only for the add-IP action; a zero context means nothing is held, yet the action is cleared
// either way, so a later release or disconnect does nothing.
void MonitorEngine::DropAddedAddress() {
  if (active_.ReleaseAction() != ha::FAILOVER_ADD_IP) return;
  if (active_.TakeoverContext() != 0) {
    net_interface::NetInterface::FromContext(active_.TakeoverContext(), Interfaces()).DeleteAddedAddress();
  }
  active_.SetTakeoverContext(0);
  active_.SetReleaseAction(monitor::kNoReleaseAction);
}

// --- standby side ---

void MonitorEngine::ClearPendingRecord() {
  // A zero start time disarms OnPendingFailoverTimer.
  pendingName_.clear();
  pendingSinceMs_ = 0;
}

// False until the standby server runs; otherwise true when any monitored server has a session,
// that is, a connected active node.
bool MonitorEngine::StandbyHasActiveNodes() const {
  if (!standbyServerRunning_) return false;
  const ha::StandbyFields standby = standby_.Fields();
  return std::any_of(standby.servers.begin(), standby.servers.end(),
                     [](const ha::MonitoredServer& s) { return s.sessionId != 0; });
}

// Asks only for a triggered check on a standby with no request pending and some connected active
// node; pending is set before sending, so a second failing check waits for the outcome.
void MonitorEngine::RequestFailover(uint32_t checkKey, bool trigger, const std::string& target) {
  ScopedLock lock(lock_);
  if (!trigger || ctx_.settings.GetHaMode() != HA_MODE_STANDBY || standby_.Pending() || !StandbyHasActiveNodes()) {
    return;
  }
  const auto server = standby_.FindServerForCheck(checkKey);
  if (!server) return;
  const std::string why = target + " failed " + FailureCountText(standby_, server->name, checkKey);
  // A server whose own active node is not connected is only logged; a check never takes it over
  // without a request.
  if (server->session == 0) {
    ctx_.log.Write(server->name + ": Failover not requested, its active node is not connected: " + why);
    return;
  }
  standby_.SetPending(true);
  pendingName_ = server->name;
  pendingSinceMs_ = ctx_.nowMs();
  SendToSession(server->session, HA_FAILOVER_REQUEST);
  ctx_.log.Write(server->name + ": Failover requested: " + why);
}

// Unlike RequestFailover it needs no standby mode, only not taken over; a server with no session
// is taken over at once instead of asked.
void MonitorEngine::RequestFailoverByName(const std::string& name) {
  ScopedLock lock(lock_);
  if (ctx_.settings.GetHaMode() == HA_MODE_TAKEN_OVER || standby_.Pending()) return;
  standby_.SetPending(true);
  const uint32_t session = standby_.GetServerSession(name);
  if (session == 0) {
    ExecuteFailover(name);
    return;
  }
  pendingName_ = name;
  pendingSinceMs_ = ctx_.nowMs();
  SendToSession(session, HA_FAILOVER_REQUEST);
}

// An active node that vanished is taken over at once, unless a request is pending or the node has
// taken over already.
void MonitorEngine::OnActiveLost(const std::string& name) {
  ScopedLock lock(lock_);
  if (ctx_.settings.GetHaMode() == HA_MODE_TAKEN_OVER || standby_.Pending()) return;
  standby_.SetPending(true);
  ExecuteFailover(name);
}

// The active node released its role; the take-over follows without checking pending, which
// ExecuteFailover clears.
void MonitorEngine::OnFailoverReleased(const std::string& name) {
  ScopedLock lock(lock_);
  ExecuteFailover(name);
}

// Clearing pending lets later checks ask again.
void MonitorEngine::OnForcedFailoverFailed(const std::string& /*name*/) {
  ScopedLock lock(lock_);
  standby_.SetPending(false);
  RaiseEvent(EVG_FAILOVER, EVT_FAILOVER_COMMAND_FAILED, std::nullopt);
}

void MonitorEngine::OnForcedFailoverDone(const std::string& /*name*/) {
  ScopedLock lock(lock_);
  RaiseEvent(EVG_FAILOVER, EVT_FAILOVER_COMMAND_OK, std::nullopt);
}

// Polled; e.g. a request sent at 10000 ms is acted on by the first tick at or after 13000 ms. The
// record is cleared before the take-over.
void MonitorEngine::OnPendingFailoverTimer() {
  ScopedLock lock(lock_);
  if (!standby_.Pending() || pendingSinceMs_ == 0) return;
  if (ctx_.nowMs() - pendingSinceMs_ < kPendingTimeoutMs) return;
  const std::string name = pendingName_;
  ClearPendingRecord();
  ExecuteFailover(name);
}

// A server already taken over is left as it is; pending is cleared on every path, whether the
// take-over worked or not.
void MonitorEngine::ExecuteFailover(const std::string& name) {
  ScopedLock lock(lock_);
  auto server = standby_.FindServer(name);
  if (server && !server->takenOver) {
    bool ok = false;
    if (server->procedure == ha::FAILOVER_DNS) {
      ok = FailoverAccounts(ha::FieldText(server->dnsAccount), true);
    } else if (server->procedure == ha::FAILOVER_ADD_IP || server->procedure == ha::FAILOVER_QUERY_IP) {
      std::string mac;
      net_interface::NetInterface nic(Interfaces());
      if (standby_.GetInterfaceMac(mac) && nic.SelectByMac(mac, false)) {
        if (nic.HasAddress(server->address, server->mask)) {
          ok = true;
          server->takeoverContext = 0;  // present already: nothing of ours to give back
        } else if (nic.AddAddress(server->address, server->mask)) {
          ok = true;
          server->takeoverContext = nic.context();
          // Remembered so ForgetTakenOverAddress can drop it at failback.
          RememberTakenOverAddress({name, nic.index(), server->address, server->mask});
        }
        if (ok) AnnounceMovedAddress(nic, server->address);
      }
    }
    ClearPendingRecord();
    if (ok) {
      SetMode(HA_MODE_TAKEN_OVER);
      PushHa(HA_CMD_REPORT_MODE);
      server->takenOver = 1;
      // Only with updateAllDns do all accounts start updating from this node.
      if (standby_.Fields().updateAllDns) {
        SetAccountsUpdated(kAllAccounts, true);
        QueueDdnsUpdate(records::kNoId);
      }
      standby_.UpdateServer(*server);
      ctx_.log.Write(name + ": Failover successfuly executed!");
      RaiseEvent(EVG_FAILOVER, EVT_FAILOVER_COMMAND_OK, std::nullopt);
    } else {
      ctx_.log.Write(name + ": Error during failover operation.");
    }
  }
  standby_.SetPending(false);
}

// Answers procedure, address and mask, 12 bytes, which the active node feeds to PrepareActiveRole;
// built before the release resets the server. Null when the server was not taken over or the
// release failed.
std::optional<std::vector<uint8_t>> MonitorEngine::HandleFailbackRequest(const std::string& name) {
  ScopedLock lock(lock_);
  auto server = standby_.FindServer(name);
  if (!server || !server->takenOver) return std::nullopt;
  std::vector<uint8_t> answer = Triple(server->procedure, server->address, server->mask);
  if (!ReleaseTakenOverServer(*server, false)) return std::nullopt;
  standby_.UpdateServer(*server);
  return answer;
}

// For address procedures the address added at take-over is deleted; for DNS the accounts are
// switched back. forced makes the node forget the server and return to standby even when that step
// failed.
bool MonitorEngine::ReleaseTakenOverServer(ha::MonitoredServer& server, bool forced) {
  ScopedLock lock(lock_);
  bool released = false;
  if (server.procedure == ha::FAILOVER_ADD_IP || server.procedure == ha::FAILOVER_QUERY_IP) {
    if (net_interface::NetInterface::FromContext(server.takeoverContext, Interfaces()).DeleteAddedAddress()) {
      server.takeoverContext = 0;
      released = true;
    }
  } else if (server.procedure == ha::FAILOVER_DNS) {
    released = FailoverAccounts(ha::FieldText(server.dnsAccount), false);
  }
  const std::string name = server.Name();
  if (released || forced) {
    ForgetTakenOverAddress(name);
    server.ResetAfterFailback();
    if (standby_.Fields().updateAllDns) SetAccountsUpdated(kAllAccounts, false);
    SetMode(HA_MODE_STANDBY);
    PushHa(HA_CMD_REPORT_MODE);
    ctx_.log.Write(name + ": Failback successfuly executed!");
    RaiseEvent(EVG_FAILOVER, EVT_FAILBACK_COMMAND_OK, std::nullopt);
  } else {
    ctx_.log.Write(name + ": Error during failback operation.");
    RaiseEvent(EVG_FAILOVER, EVT_FAILBACK_COMMAND_FAILED, std::nullopt);
  }
  return released || forced;
}

}  // namespace velmora::engine
