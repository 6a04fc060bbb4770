// The standby side of the pair: it decides when a monitored server's active must release, asks
// it, takes the server over by its dynamic-DNS account or by adding its production address (also
// without an answer after 3 s, and at once when the active vanishes without a goodbye), and gives
// the server back at the fail-back. Whichever node an address moves to announces it on its
// interface. Everything runs under the engine lock; the only network operations under it are the
// address operations and their announcements.
#include <algorithm>

#include "plugins/common/event_table.h"
#include "plugins/common/net_interface/net_interface.h"
#include "protocol/records/record_ids.h"
#include "service/monitor/pair/pair_role.h"
#include "service/monitor/pair/standby_link_data.h"

namespace velmora::pair {

using namespace plugins;

namespace {

// "<count> times, more than its threshold <threshold>" for the named server's check of that key.
std::string FailureCountText(const StandbyData& standby, const std::string& name, uint32_t key) {
  const auto server = standby.FindServer(name);
  if (!server) return {};
  const auto check = std::find_if(server->boundChecks.begin(), server->boundChecks.end(),
                                  [key](const ha::BoundCheck& c) { return c.key == key; });
  if (check == server->boundChecks.end()) return {};
  return std::to_string(check->failureCount) + " times, more than its threshold " + std::to_string(check->threshold);
}

}  // namespace

void PairRole::ClearPendingRecord() {
  pendingName_.clear();
  pendingSinceMs_ = 0;
}

bool PairRole::StandbyHasActiveNodes() const {
  if (!standbyServerRunning_) return false;
  const ha::StandbyFields standby = standby_.Fields();
  return std::any_of(standby.servers.begin(), standby.servers.end(),
                     [](const ha::MonitoredServer& s) { return s.sessionId != 0; });
}

void PairRole::RequestFailover(uint32_t checkKey, bool trigger, const std::string& target) {
  engine::ScopedLock lock(engine_.Lock());
  if (!trigger || Mode() != HA_MODE_STANDBY || standby_.Pending() || !StandbyHasActiveNodes()) {
    return;
  }
  const auto server = standby_.FindServerForCheck(checkKey);
  if (!server) return;
  const std::string why = target + " failed " + FailureCountText(standby_, server->name, checkKey);
  if (server->session == 0) {
    Log(server->name + ": Failover not requested, its active node is not connected: " + why);
    return;
  }
  standby_.SetPending(true);
  pendingName_ = server->name;
  pendingSinceMs_ = ctx_.nowMs();
  SendToSession(server->session, HA_FAILOVER_REQUEST);
  Log(server->name + ": Failover requested: " + why);
}

void PairRole::RequestFailoverByName(const std::string& name) {
  engine::ScopedLock lock(engine_.Lock());
  if (Mode() == HA_MODE_TAKEN_OVER || standby_.Pending()) return;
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

void PairRole::OnActiveLost(const std::string& name) {
  engine::ScopedLock lock(engine_.Lock());
  if (Mode() == HA_MODE_TAKEN_OVER || standby_.Pending()) return;
  standby_.SetPending(true);
  ExecuteFailover(name);
}

void PairRole::OnFailoverReleased(const std::string& name) {
  engine::ScopedLock lock(engine_.Lock());
  ExecuteFailover(name);
}

void PairRole::OnForcedFailoverFailed(const std::string& /*name*/) {
  engine::ScopedLock lock(engine_.Lock());
  standby_.SetPending(false);
  engine_.RaiseEvent(EVG_FAILOVER, EVT_FAILOVER_COMMAND_FAILED, std::nullopt);
}

void PairRole::OnForcedFailoverDone(const std::string& /*name*/) {
  engine::ScopedLock lock(engine_.Lock());
  engine_.RaiseEvent(EVG_FAILOVER, EVT_FAILOVER_COMMAND_OK, std::nullopt);
}

void PairRole::OnPendingFailoverTimer() {
  engine::ScopedLock lock(engine_.Lock());
  if (!standby_.Pending() || pendingSinceMs_ == 0) return;
  if (ctx_.nowMs() - pendingSinceMs_ < kPendingFailoverTimeout.count()) return;
  const std::string name = pendingName_;
  ClearPendingRecord();
  ExecuteFailover(name);
  // The active's link may still look up to it: ending it tells the active that its standby took
  // over, so that it does not take the standby's announcements for another machine's.
  const auto server = standby_.FindServer(name);
  const uint32_t session = standby_.GetServerSession(name);
  if (server && server->takenOver && session != 0) PushHa(HA_CMD_CLOSE_SESSION, session);
}

// The state is on disk before the address is added and announced: the address in Takeover.dat,
// the taken-over flag in Stdby.dat and the mode, so that a standby killed at any moment finds,
// when it starts again, what it holds. A refused add takes all three back.
bool PairRole::TakeOverAddress(ha::MonitoredServer& server, std::string& why) {
  std::string mac;
  net_interface::NetInterface nic(Interfaces());
  if (!standby_.GetInterfaceMac(mac)) {
    why = "no interface is set for the addresses this standby takes over";
    return false;
  }
  if (!nic.SelectByMac(mac, false)) {
    why = nic.Failure();
    return false;
  }
  const std::string name = server.Name();
  const bool present = nic.HasAddress(server.address, server.mask);
  if (!present) RememberTakenOverAddress({name, nic.index(), server.address, server.mask});
  const uint32_t before = Mode();
  StoreTakenOver(server, true);
  if (present) {
    server.takeoverContext = 0;  // present already: nothing of ours to give back
  } else if (nic.AddAddress(server.address, server.mask)) {
    server.takeoverContext = nic.context();
  } else {
    why = nic.Failure();
    StoreTakenOver(server, false);
    SetMode(before);
    ForgetTakenOverAddress(name);
    return false;
  }
  standby_.UpdateServer(server);
  AnnounceRepeatedly(name, nic.index(), server.address);
  return true;
}

void PairRole::StoreTakenOver(ha::MonitoredServer& server, bool takenOver) {
  server.takenOver = takenOver ? 1 : 0;
  standby_.UpdateServer(server);
  SaveStandbyFile();
  if (takenOver) SetMode(HA_MODE_TAKEN_OVER);
}

void PairRole::ExecuteFailover(const std::string& name) {
  engine::ScopedLock lock(engine_.Lock());
  auto server = standby_.FindServer(name);
  if (server && !server->takenOver) {
    bool ok = false;
    std::string why;
    if (server->procedure == ha::FAILOVER_DNS) {
      const std::string account = ha::FieldText(server->dnsAccount);
      ok = engine_.FailoverAccounts(account, true);
      if (ok) {
        StoreTakenOver(*server, true);
      } else {
        why = "no dynamic-DNS account is named \"" + account + "\"";
      }
    } else if (server->procedure == ha::FAILOVER_ADD_IP || server->procedure == ha::FAILOVER_QUERY_IP) {
      ok = TakeOverAddress(*server, why);
    } else {
      why = "the procedure " + std::to_string(server->procedure) + " is unknown";
    }
    ClearPendingRecord();
    if (ok) {
      if (standby_.Fields().updateAllDns) {
        engine_.SetAccountsUpdated(engine::kAllAccounts, true);
        engine_.QueueDdnsUpdate(records::kNoId);
      }
      SaveAccounts();
      PushHa(HA_CMD_REPORT_MODE);
      Log(name + ": Failover successfuly executed!");
      engine_.RaiseEvent(EVG_FAILOVER, EVT_FAILOVER_COMMAND_OK, std::nullopt);
    } else {
      LogFailure("Error during failover operation.", why, name);
    }
  }
  standby_.SetPending(false);
}

std::optional<std::vector<uint8_t>> PairRole::HandleFailbackRequest(const std::string& name) {
  engine::ScopedLock lock(engine_.Lock());
  auto server = standby_.FindServer(name);
  if (!server || !server->takenOver) return std::nullopt;
  std::vector<uint8_t> answer = WriteRoleData({server->procedure, server->address, server->mask});
  if (!ReleaseTakenOverServer(*server, false)) return std::nullopt;
  return answer;
}

bool PairRole::ReleaseTakenOverServer(ha::MonitoredServer& server, bool forced) {
  engine::ScopedLock lock(engine_.Lock());
  bool released = false;
  std::string why;
  if (server.procedure == ha::FAILOVER_ADD_IP || server.procedure == ha::FAILOVER_QUERY_IP) {
    auto nic = net_interface::NetInterface::FromContext(server.takeoverContext, Interfaces());
    released = nic.DeleteAddedAddress();
    if (released) {
      server.takeoverContext = 0;
    } else {
      why = server.takeoverContext == 0 ? "the address was there before the take-over, or is no longer known as this "
                                          "standby's: nothing of its own to give back"
                                        : nic.Failure();
    }
  } else if (server.procedure == ha::FAILOVER_DNS) {
    const std::string account = ha::FieldText(server.dnsAccount);
    released = engine_.FailoverAccounts(account, false);
    if (!released) why = "no dynamic-DNS account is named \"" + account + "\"";
  }
  const std::string name = server.Name();
  if (released || forced) {
    if (!released) LogFailure("The address stays where it is; the server is given back as forced.", why, name);
    ForgetTakenOverAddress(name);
    std::erase_if(announcing_, [&](const Announcing& a) { return a.server == name; });
    server.ResetAfterFailback();
    standby_.UpdateServer(server);
    SaveStandbyFile();
    if (standby_.Fields().updateAllDns) engine_.SetAccountsUpdated(engine::kAllAccounts, false);
    SetMode(HA_MODE_STANDBY);
    PushHa(HA_CMD_REPORT_MODE);
    Log(name + ": Failback successfuly executed!");
    engine_.RaiseEvent(EVG_FAILOVER, EVT_FAILBACK_COMMAND_OK, std::nullopt);
  } else {
    LogFailure("Error during failback operation.", why, name);
    engine_.RaiseEvent(EVG_FAILOVER, EVT_FAILBACK_COMMAND_FAILED, std::nullopt);
  }
  return released || forced;
}

}  // namespace velmora::pair
