// The active side of the pair. When its standby greets it (HA_INIT) the active prepares the
// production role the standby names: it adds the extra production address, or notes the
// interface the standby will take over, or only the dynamic-DNS accounts. When the standby asks
// it to release (HA_FAILOVER_REQUEST) it drops that address or switches the interface off and
// stops updating its accounts; when forced, it shuts its machine down. At the fail-back
// (HA_FAILBACK_OK) it takes the role back. The link worker (ha_link_worker.cpp) hands every
// message and the link's end in here, under the engine lock.
#include "plugins/common/event_table.h"
#include "plugins/common/net_interface/net_interface.h"
#include "protocol/records/record_ids.h"
#include "service/monitor/pair/pair_role.h"
#include "service/monitor/pair/standby_link_data.h"

namespace velmora::pair {

using namespace plugins;

namespace {

// Gives the production role up as the release action says; false when there is none in force
// or the step failed.
bool ReleaseAddress(ActiveData& active, netif::Netif& interfaces) {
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

void PairRole::AnnounceMovedAddress(net_interface::NetInterface& nic, uint32_t address) {
  if (!nic.AnnounceAddress(address)) Log("The moved address could not be announced on its interface");
}

std::optional<std::vector<uint8_t>> PairRole::PrepareActiveRole(const wire::ProtocolMessage& message,
                                                                bool failback) {
  const auto role = ReadRoleData(message.Data());
  if (!role) return std::nullopt;
  const auto [procedure, address, mask] = *role;
  std::vector<uint8_t> ready;
  if (procedure == ha::FAILOVER_ADD_IP || procedure == ha::FAILOVER_QUERY_IP) {
    std::string mac;
    net_interface::NetInterface nic(Interfaces());
    if (!active_.GetInterfaceMac(mac) || !nic.SelectByMac(mac, false)) return std::nullopt;
    if (procedure == ha::FAILOVER_ADD_IP) {
      // A link made again after a broken frame finds the address still added: it stays.
      const auto held = net_interface::NetInterface::FromContext(active_.TakeoverContext(), Interfaces());
      if (!held.ContextNames(address, mask) || !nic.HasAddress(address, mask)) {
        // The Windows 2000 test of the original platform always holds here.
        if (!nic.AddAddress(address, mask)) return std::nullopt;
        active_.SetTakeoverContext(nic.context());
      }
      AnnounceMovedAddress(nic, address);
    } else {
      if (failback) {
        if (!nic.SetInterfaceUp(nic.index(), true)) return std::nullopt;
      } else if (nic.CountInterfaces() < 2) {
        return std::nullopt;
      }
      uint32_t own = 0;
      uint32_t ownMask = 0;
      if (!nic.GetFirstAddress(own, ownMask)) return std::nullopt;
      active_.SetTakeoverContext(nic.index());
      if (failback) AnnounceMovedAddress(nic, own);  // the standby held it until now
      ready = WriteAddressData({own, ownMask});
    }
  } else if (procedure != ha::FAILOVER_DNS) {
    return std::nullopt;
  }
  active_.SetReleaseAction(static_cast<int32_t>(procedure));
  return ready;
}

void PairRole::OnStandbyMessage(const wire::ProtocolMessage& message) {
  auto& log = engine_.Context().log;
  switch (message.Code()) {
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
      if (!ReleaseAddress(active_, Interfaces())) {
        SendToStandby(HA_FAILOVER_FAILED);
        log.Write("Error during failover operation. Start abort procedure.");
        return;
      }
      engine_.SetAccountsUpdated(engine::kAllAccounts, false);
      SendToStandby(HA_FAILOVER_DONE);
      SetMode(HA_MODE_OFFLINE);
      PushHa(HA_CMD_REPORT_MODE);
      log.Write("Failover successfuly executed!");
      engine_.RaiseEvent(EVG_FAILOVER, EVT_FAILOVER_COMMAND_OK, std::nullopt);
      if (active_.Fields().shutdownAtFailover) Shutdown();
      return;
    case HA_FORCE_SHUTDOWN:
      if (!Shutdown()) {
        SendToStandby(HA_FORCE_FAILED);
        log.Write("Error during failover force procedure.");
        engine_.RaiseEvent(EVG_FAILOVER, EVT_FAILOVER_COMMAND_FAILED, std::nullopt);
        return;
      }
      SendToStandby(HA_FORCE_DONE);
      SetMode(HA_MODE_OFFLINE);
      PushHa(HA_CMD_REPORT_MODE);
      engine_.SetAccountsUpdated(engine::kAllAccounts, false);
      log.Write("Failover force procedure: System Shut Down!");
      engine_.RaiseEvent(EVG_FAILOVER, EVT_FAILOVER_COMMAND_OK, std::nullopt);
      return;
    case HA_INIT_TAKEN_OVER:
      // The standby holds the production address now; an extra one this node still holds (its
      // link ended by a broken frame, which keeps it) would be a second copy on the network.
      DropAddedAddress();
      if (Mode() != HA_MODE_OFFLINE) {
        SetMode(HA_MODE_OFFLINE);
        PushHa(HA_CMD_REPORT_MODE);
        engine_.SetAccountsUpdated(engine::kAllAccounts, false);
      }
      return;
    case HA_FAILBACK_OK: {
      if (!ReadRoleData(message.Data())) return;
      const auto ready = PrepareActiveRole(message, true);
      if (!ready) {
        log.Write("Error during failback operation.");
        engine_.RaiseEvent(EVG_FAILOVER, EVT_FAILBACK_COMMAND_FAILED, std::nullopt);
        return;
      }
      SendToStandby(HA_READY, *ready);
      engine_.SetAccountsUpdated(engine::kAllAccounts, true);
      engine_.QueueDdnsUpdate(records::kNoId);
      SetMode(HA_MODE_ACTIVE);
      PushHa(HA_CMD_REPORT_MODE);
      log.Write("Failback successfuly executed!");
      engine_.RaiseEvent(EVG_FAILOVER, EVT_FAILBACK_COMMAND_OK, std::nullopt);
      return;
    }
    default: return;
  }
}

void PairRole::HandlePeerMessage(uint32_t event, const wire::ProtocolMessage& message) {
  engine::ScopedLock lock(engine_.Lock());
  switch (event) {
    case HA_EVT_MESSAGE: OnStandbyMessage(message); break;
    case HA_EVT_RECONNECT: PushHa(HA_CMD_CONNECT); break;
    case HA_EVT_DISCONNECTED: DropAddedAddress(); break;
    default: break;
  }
}

void PairRole::DropAddedAddress() {
  if (active_.ReleaseAction() != ha::FAILOVER_ADD_IP) return;
  if (active_.TakeoverContext() != 0) {
    net_interface::NetInterface::FromContext(active_.TakeoverContext(), Interfaces()).DeleteAddedAddress();
  }
  active_.SetTakeoverContext(0);
  active_.SetReleaseAction(kNoReleaseAction);
}

}  // namespace velmora::pair
