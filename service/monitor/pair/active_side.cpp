// The active side of the pair. When its standby greets it (HA_INIT) the active prepares the
// production role the standby names: it adds the extra production address, or notes the
// interface the standby will take over, or only the dynamic-DNS accounts. When the standby asks
// it to release (HA_FAILOVER_REQUEST) it drops that address or switches the interface off and
// stops updating its accounts; when forced, it shuts its machine down. At the fail-back
// (HA_FAILBACK_OK) it takes the role back. The link worker (ha_link_worker.cpp) hands every
// message, a disconnect asked for and the link's end in here, under the engine lock. Every way
// out of the production role goes through LeaveProductionRole.
#include "plugins/common/event_table.h"
#include "plugins/common/net_interface/net_interface.h"
#include "protocol/records/record_ids.h"
#include "service/monitor/pair/pair_role.h"
#include "service/monitor/pair/standby_link_data.h"

namespace velmora::pair {

using namespace plugins;

bool PairRole::ReleaseProductionRole(std::string& why) {
  engine::ScopedLock lock(engine_.Lock());
  switch (active_.ReleaseAction()) {
    case ha::FAILOVER_DNS: return true;
    case ha::FAILOVER_ADD_IP: {
      auto nic = net_interface::NetInterface::FromContext(active_.TakeoverContext(), Interfaces());
      if (!nic.DeleteAddedAddress()) {
        why = nic.Failure();
        return false;
      }
      ReleaseState released = release_;
      released.held = false;
      SetRelease(released, 0);
      return true;
    }
    case ha::FAILOVER_QUERY_IP: {
      net_interface::NetInterface nic(Interfaces());
      if (nic.SetInterfaceUp(active_.TakeoverContext(), false)) return true;
      why = nic.Failure();
      return false;
    }
    default: why = "no release action is in force: the standby's greeting was not taken"; return false;
  }
}

void PairRole::GoOffline() {
  engine_.SetAccountsUpdated(engine::kAllAccounts, false);
  SaveAccounts();
  SetMode(HA_MODE_OFFLINE);
  PushHa(HA_CMD_REPORT_MODE);
}

std::optional<std::vector<uint8_t>> PairRole::PrepareActiveRole(const wire::ProtocolMessage& message,
                                                                bool failback, std::string& why) {
  const auto role = ReadRoleData(message.Data());
  if (!role) {
    why = "the standby's message holds no procedure, address and mask";
    return std::nullopt;
  }
  const auto [procedure, address, mask] = *role;
  std::vector<uint8_t> ready;
  if (procedure == ha::FAILOVER_ADD_IP || procedure == ha::FAILOVER_QUERY_IP) {
    std::string mac;
    net_interface::NetInterface nic(Interfaces());
    if (!active_.GetInterfaceMac(mac)) {
      why = "no production interface is set";
      return std::nullopt;
    }
    if (!nic.SelectByMac(mac, false)) {
      why = nic.Failure();
      return std::nullopt;
    }
    if (procedure == ha::FAILOVER_ADD_IP) {
      // A link made again while the address is still added finds it: it stays.
      const auto held = net_interface::NetInterface::FromContext(active_.TakeoverContext(), Interfaces());
      if (!held.ContextNames(address, mask) || !nic.HasAddress(address, mask)) {
        DropAddedAddress();  // another address added before is given up, not left behind
        const ReleaseState before = release_;
        const uint32_t beforeContext = active_.TakeoverContext();
        // The Windows 2000 test of the original platform always holds here. The address is on
        // disk as held before it is added, so that a node killed in between finds it.
        SetRelease({ha::FAILOVER_ADD_IP, nic.index(), address, mask, true}, 0);
        if (!nic.AddAddress(address, mask)) {
          why = nic.Failure();
          SetRelease(before, beforeContext);
          return std::nullopt;
        }
      }
      SetRelease({ha::FAILOVER_ADD_IP, nic.index(), address, mask, true},
                 nic.context() ? nic.context() : held.context());
      AnnounceAddress(nic.index(), address);
    } else {
      if (failback) {
        if (!nic.SetInterfaceUp(nic.index(), true)) {
          why = nic.Failure();
          return std::nullopt;
        }
      } else if (nic.CountInterfaces() < 2) {
        why = "the production interface is the machine's only one and may not be switched off";
        return std::nullopt;
      }
      uint32_t own = 0;
      uint32_t ownMask = 0;
      if (!nic.GetFirstAddress(own, ownMask)) {
        why = nic.Failure();
        return std::nullopt;
      }
      SetRelease({ha::FAILOVER_QUERY_IP, nic.index(), own, ownMask, false}, nic.index());
      if (failback) AnnounceAddress(nic.index(), own);  // the standby held it until now
      ready = WriteAddressData({own, ownMask});
    }
  } else if (procedure == ha::FAILOVER_DNS) {
    SetRelease({ha::FAILOVER_DNS, 0, 0, 0, false}, 0);
  } else {
    why = "the procedure " + std::to_string(procedure) + " is unknown";
    return std::nullopt;
  }
  return ready;
}

void PairRole::OnStandbyMessage(const wire::ProtocolMessage& message) {
  std::string why;
  switch (message.Code()) {
    case HA_INIT: {
      const auto ready = PrepareActiveRole(message, false, why);
      if (!ready) {
        PushDisconnect(LeaveCause::kDisconnect);
        LogFailure("Error during initialization phase.", why);
        return;
      }
      SendToStandby(HA_READY, *ready);
      Log("Successfuly connected!");
      return;
    }
    case HA_FAILOVER_REQUEST: LeaveProductionRole(LeaveCause::kStandbyRequest); return;
    case HA_FORCE_SHUTDOWN:
      if (!Shutdown()) {
        SendToStandby(HA_FORCE_FAILED);
        Log("Error during failover force procedure.");
        engine_.RaiseEvent(EVG_FAILOVER, EVT_FAILOVER_COMMAND_FAILED, std::nullopt);
        return;
      }
      LeaveProductionRole(LeaveCause::kForcedShutdown);
      return;
    case HA_INIT_TAKEN_OVER:
      // The standby holds the production address now; what this node still holds (its link
      // ended by itself, which keeps it) would be a second copy on the network.
      LeaveProductionRole(LeaveCause::kStandbyTookOver);
      return;
    case HA_FAILBACK_OK: {
      if (!ReadRoleData(message.Data())) return;
      const auto ready = PrepareActiveRole(message, true, why);
      if (!ready) {
        LogFailure("Error during failback operation.", why);
        engine_.RaiseEvent(EVG_FAILOVER, EVT_FAILBACK_COMMAND_FAILED, std::nullopt);
        return;
      }
      SendToStandby(HA_READY, *ready);
      engine_.SetAccountsUpdated(engine::kAllAccounts, true);
      engine_.QueueDdnsUpdate(records::kNoId);
      SetMode(HA_MODE_ACTIVE);
      PushHa(HA_CMD_REPORT_MODE);
      Log("Failback successfuly executed!");
      engine_.RaiseEvent(EVG_FAILOVER, EVT_FAILBACK_COMMAND_OK, std::nullopt);
      return;
    }
    default: return;
  }
}

void PairRole::HandlePeerMessage(uint32_t event, const wire::ProtocolMessage& message) {
  engine::ScopedLock lock(engine_.Lock());
  switch (event) {
    case HA_EVT_MESSAGE:
      linkUp_ = true;
      standbyHeardMs_ = ctx_.nowMs();
      OnStandbyMessage(message);
      break;
    case HA_EVT_RECONNECT: PushHa(HA_CMD_CONNECT); break;
    case HA_EVT_DISCONNECTED: OnLinkDisconnected(LeaveCause::kDisconnect); break;
    default: break;
  }
}

void PairRole::OnLinkDisconnected(LeaveCause cause) {
  engine::ScopedLock lock(engine_.Lock());
  linkUp_ = false;
  standbyHardwareAsked_ = false;
  LeaveProductionRole(cause);
}

void PairRole::OnLinkEnded() {
  engine::ScopedLock lock(engine_.Lock());
  linkUp_ = false;
  standbyHardwareAsked_ = false;
  if (!claimCheck_ && HoldsProduction()) StartClaimCheck(ctx_.nowMs(), std::nullopt);
}

void PairRole::PushDisconnect(LeaveCause cause) {
  if (haQueue_) haQueue_->Push(HaCommand{HA_CMD_DISCONNECT, 0, {}, cause});
}

namespace {

bool HandsProductionOver(LeaveCause cause) {
  switch (cause) {
    case LeaveCause::kStandbyRequest:
    case LeaveCause::kForcedShutdown:
    case LeaveCause::kStandbyTookOver:
    case LeaveCause::kVerifiedClaim: return true;
    case LeaveCause::kModeChange:
    case LeaveCause::kDisconnect:
    case LeaveCause::kServiceStop: return false;
  }
  return false;
}

std::string CauseText(LeaveCause cause) {
  switch (cause) {
    case LeaveCause::kStandbyRequest: return "the standby asked for it";
    case LeaveCause::kForcedShutdown: return "the standby had this machine shut down";
    case LeaveCause::kStandbyTookOver: return "the standby took the production role over";
    case LeaveCause::kVerifiedClaim: return "another machine answered for the production address";
    case LeaveCause::kModeChange: return "the high-availability mode is no active node's";
    case LeaveCause::kDisconnect: return "the link to the standby was ended";
    case LeaveCause::kServiceStop: return "the service stops";
  }
  return {};
}

}  // namespace

bool PairRole::LeaveProductionRole(LeaveCause cause) {
  engine::ScopedLock lock(engine_.Lock());
  claimCheck_.reset();
  defenceDue_ = false;
  const std::string leaving = "This node leaves the production role: " + CauseText(cause);
  if (!HandsProductionOver(cause)) {
    // Nobody takes production over for these: an interface whose own address is production
    // stays switched on.
    if (HoldsProduction() && active_.ReleaseAction() == ha::FAILOVER_ADD_IP) Log(leaving);
    DropAddedAddress();
    return true;
  }
  const bool answers = cause == LeaveCause::kStandbyRequest || cause == LeaveCause::kForcedShutdown;
  const bool held = HoldsProduction();
  if (!answers && !held && Mode() == HA_MODE_OFFLINE) return true;  // left already
  std::string why;
  if (!ReleaseProductionRole(why)) {
    if (cause == LeaveCause::kStandbyRequest) {
      SendToStandby(HA_FAILOVER_FAILED);
      LogFailure("Error during failover operation. Start abort procedure.", why);
      return false;
    }
    // The standby runs production now: this node goes offline all the same.
    if (held) LogFailure("The production address could not be given up.", why);
  }
  Log(leaving);
  // Offline is on disk before the standby hears that it may take over.
  GoOffline();
  if (cause == LeaveCause::kStandbyRequest) {
    SendToStandby(HA_FAILOVER_DONE);
    Log("Failover successfuly executed!");
  } else if (cause == LeaveCause::kForcedShutdown) {
    SendToStandby(HA_FORCE_DONE);
    Log("Failover force procedure: System Shut Down!");
  }
  engine_.RaiseEvent(EVG_FAILOVER, EVT_FAILOVER_COMMAND_OK, std::nullopt);
  // A machine shut down by the standby's force is going down already.
  if (cause != LeaveCause::kForcedShutdown && active_.Fields().shutdownAtFailover) Shutdown();
  return true;
}

bool PairRole::HoldsProduction() {
  engine::ScopedLock lock(engine_.Lock());
  switch (active_.ReleaseAction()) {
    case ha::FAILOVER_ADD_IP: return active_.TakeoverContext() != 0;
    case ha::FAILOVER_QUERY_IP: {
      netif::Interface production;
      return Interfaces().GetInterface(release_.index, production) && production.adminUp;
    }
    default: return false;
  }
}

void PairRole::DropAddedAddress() {
  engine::ScopedLock lock(engine_.Lock());
  if (active_.ReleaseAction() != ha::FAILOVER_ADD_IP) return;
  if (active_.TakeoverContext() != 0) {
    auto nic = net_interface::NetInterface::FromContext(active_.TakeoverContext(), Interfaces());
    if (!nic.DeleteAddedAddress()) Log("The extra production address could not be dropped: " + nic.Failure());
  }
  SetRelease({}, 0);
}

}  // namespace velmora::pair
