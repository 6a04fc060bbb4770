// The pair's mode and the console's commands: the HaMode and what applying it starts and stops
// (the link to the standby, the standby server, updating of the accounts), forced mode changes,
// the console's link and standby server commands, and the monitored servers' connections.
// Link and server work is queued on the high-availability link pool.
#include "platform/netif/netif.h"
#include "plugins/common/net_interface/net_interface.h"
#include "protocol/ha/ha_mode.h"
#include "protocol/ha/ha_notices.h"
#include "protocol/wire/message_codes.h"
#include "service/monitor/pair/pair_role.h"

namespace velmora::pair {

void PairRole::ApplyHaMode(bool startup) {
  engine::ScopedLock lock(engine_.Lock());
  const uint32_t mode = Mode();
  const std::optional<bool> accountsUpdated = ha::AccountsUpdatedIn(mode);
  if (!accountsUpdated) return;
  if (ha::IsActiveSide(mode)) {
    PushHa(HA_CMD_STOP_LISTEN);
    const ha::ActiveFields active = active_.Fields();
    if (startup && active.standbyAddress != 0) {
      if (active.connectAtStartup) {
        PushHa(HA_CMD_CONNECT);
      } else {
        PushDisconnect(LeaveCause::kDisconnect);
      }
    }
  } else if (ha::IsStandbySide(mode)) {
    PushDisconnect(LeaveCause::kModeChange);
    if (startup) PushHa(standby_.Fields().listenAtStartup ? HA_CMD_START_LISTEN : HA_CMD_STOP_LISTEN);
  } else {
    PushDisconnect(LeaveCause::kModeChange);
    PushHa(HA_CMD_STOP_LISTEN);
  }
  // The fail-over that left the node in a failed-over mode switched the accounts itself.
  if (!ha::IsFailedOver(mode)) engine_.SetAccountsUpdated(engine::kAllAccounts, *accountsUpdated);
}

void PairRole::ForceHaMode(uint32_t mode) {
  engine::ScopedLock lock(engine_.Lock());
  LeaveFailedOverMode(Mode());
  SetMode(mode);
}

void PairRole::LeaveFailedOverMode(uint32_t current) {
  if (current == HA_MODE_OFFLINE) {
    std::string mac;
    if (active_.ReleaseAction() == ha::FAILOVER_QUERY_IP && active_.GetInterfaceMac(mac)) {
      net_interface::NetInterface nic(Interfaces());
      if (!nic.SelectByMac(mac, false) || !nic.SetInterfaceUp(nic.index(), true)) {
        Log("The production interface could not be switched on again: " + nic.Failure());
      }
    }
    // An extra address added again since (a greeting while offline) stays this node's to drop.
    if (active_.ReleaseAction() != ha::FAILOVER_ADD_IP || active_.TakeoverContext() == 0) SetRelease({}, 0);
    engine_.SetAccountsUpdated(engine::kAllAccounts, true);
  } else if (current == HA_MODE_TAKEN_OVER) {
    if (auto server = standby_.FindTakenOverServer()) ReleaseTakenOverServer(*server, true);
  }
}

std::optional<uint32_t> PairRole::ChangeHaMode(uint32_t mode, uint32_t force, std::string* error) {
  engine::ScopedLock lock(engine_.Lock());
  const uint32_t current = Mode();
  const bool forced = force == wire::kForceMode;
  if (!forced && (force != wire::kSetModeUnlessFailedOver || ha::IsFailedOver(current))) return current;
  // Answered only once written: the mode is on disk before anything is done for it.
  if (!StoreMode(mode, error)) return std::nullopt;
  if (forced) {
    LeaveFailedOverMode(current);
    SetMode(mode);  // leaving a taken-over mode passed through standing by
  }
  ReapplyHaMode();
  return Mode();
}

// --- console commands ---

void PairRole::ActiveLinkCommand(LinkCommand command) {
  engine::ScopedLock lock(engine_.Lock());
  switch (command) {
    case LinkCommand::kGoodbye:
      // The link thread takes its jobs in order, so the goodbye leaves before the link closes.
      SendToStandby(HA_GOODBYE);
      PushDisconnect(LeaveCause::kDisconnect);
      PushHa(HA_CMD_REPORT_LINK);  // also when it was down already
      break;
    case LinkCommand::kConnect:
      PushHa(ha::IsActiveSide(Mode()) ? HA_CMD_CONNECT : HA_CMD_REPORT_LINK);
      break;
    case LinkCommand::kReport: PushHa(HA_CMD_REPORT_LINK); break;
    case LinkCommand::kAskFailback: PushHa(HA_CMD_FAILBACK); break;
  }
}

void PairRole::StandbyListenCommand(ListenCommand command) {
  engine::ScopedLock lock(engine_.Lock());
  switch (command) {
    case ListenCommand::kStop:
      PushHa(HA_CMD_STOP_LISTEN);
      PushHa(HA_CMD_REPORT_LISTEN);  // also when it did not run
      break;
    case ListenCommand::kStart:
      PushHa(ha::IsStandbySide(Mode()) ? HA_CMD_START_LISTEN : HA_CMD_REPORT_LISTEN);
      break;
    case ListenCommand::kReport: PushHa(HA_CMD_REPORT_LISTEN); break;
  }
}

void PairRole::ReportServerState(const std::string& name) {
  engine::ScopedLock lock(engine_.Lock());
  const auto server = standby_.FindServer(name);
  const ha::TargetStateNotice notice{server && server->sessionId != 0 ? ha::kTargetConnected : uint8_t{0}, name};
  PushHa(HA_CMD_TO_CONSOLES, 0,
         wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_TARGET_STATE, ha::WriteTargetStateNotice(notice)));
}

void PairRole::SetServerConnection(const std::string& name, uint32_t session, bool connected,
                                        uint32_t address, uint32_t mask) {
  engine::ScopedLock lock(engine_.Lock());
  if (!standby_.SetServerConnection(name, session, connected, address, mask)) {
    Log(name + ": Error during initialization phase.");
  } else {
    Log(name + (session ? ": Successfuly connected!" : ": Successfuly disconnected!"));
  }
}

std::optional<PairRole::Handshake> PairRole::GetServerHandshake(const std::string& name) {
  engine::ScopedLock lock(engine_.Lock());
  const auto server = standby_.FindServer(name);
  if (!server) return std::nullopt;
  return Handshake{server->procedure, server->address, server->mask, server->takenOver != 0};
}

}  // namespace velmora::pair
