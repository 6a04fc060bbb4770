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

// How long a release request waits for its answer before the standby takes over anyway.
constexpr int64_t kPendingTimeoutMs = 3000;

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
  if (ctx_.nowMs() - pendingSinceMs_ < kPendingTimeoutMs) return;
  const std::string name = pendingName_;
  ClearPendingRecord();
  ExecuteFailover(name);
}

void PairRole::ExecuteFailover(const std::string& name) {
  engine::ScopedLock lock(engine_.Lock());
  auto server = standby_.FindServer(name);
  if (server && !server->takenOver) {
    bool ok = false;
    if (server->procedure == ha::FAILOVER_DNS) {
      ok = engine_.FailoverAccounts(ha::FieldText(server->dnsAccount), true);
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
      if (standby_.Fields().updateAllDns) {
        engine_.SetAccountsUpdated(engine::kAllAccounts, true);
        engine_.QueueDdnsUpdate(records::kNoId);
      }
      standby_.UpdateServer(*server);
      Log(name + ": Failover successfuly executed!");
      engine_.RaiseEvent(EVG_FAILOVER, EVT_FAILOVER_COMMAND_OK, std::nullopt);
    } else {
      Log(name + ": Error during failover operation.");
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
  standby_.UpdateServer(*server);
  return answer;
}

bool PairRole::ReleaseTakenOverServer(ha::MonitoredServer& server, bool forced) {
  engine::ScopedLock lock(engine_.Lock());
  bool released = false;
  if (server.procedure == ha::FAILOVER_ADD_IP || server.procedure == ha::FAILOVER_QUERY_IP) {
    if (net_interface::NetInterface::FromContext(server.takeoverContext, Interfaces()).DeleteAddedAddress()) {
      server.takeoverContext = 0;
      released = true;
    }
  } else if (server.procedure == ha::FAILOVER_DNS) {
    released = engine_.FailoverAccounts(ha::FieldText(server.dnsAccount), false);
  }
  const std::string name = server.Name();
  if (released || forced) {
    ForgetTakenOverAddress(name);
    server.ResetAfterFailback();
    if (standby_.Fields().updateAllDns) engine_.SetAccountsUpdated(engine::kAllAccounts, false);
    SetMode(HA_MODE_STANDBY);
    PushHa(HA_CMD_REPORT_MODE);
    Log(name + ": Failback successfuly executed!");
    engine_.RaiseEvent(EVG_FAILOVER, EVT_FAILBACK_COMMAND_OK, std::nullopt);
  } else {
    Log(name + ": Error during failback operation.");
    engine_.RaiseEvent(EVG_FAILOVER, EVT_FAILBACK_COMMAND_FAILED, std::nullopt);
  }
  return released || forced;
}

}  // namespace velmora::pair
