// The engine's side of the high-availability pair that does not move addresses: the two records
// and their files, the HaMode and what applying it starts and stops, and the console's link and
// standby server commands. Everything runs under the engine lock; link and server work is queued
// on the high-availability link pool.
#include <chrono>

#include "platform/netif/netif.h"
#include "plugins/common/net_interface/net_interface.h"
#include "platform/persist/atomic_file.h"
#include "platform/persist/le_writer.h"
#include "service/engine/core/monitor_engine.h"
#include "protocol/ha/ha_notices.h"
#include "protocol/records/record_ids.h"
#include "protocol/wire/message_codes.h"
#include "service/engine/shutdown/shutdown_system.h"

namespace velmora::engine {

namespace {

// Both names are joined to the data folder; the load and save methods use them, and SetStandbyData
// and SetActiveData pass them to SaveChange.
constexpr const char* kStandbyFile = "Stdby.dat";
constexpr const char* kActiveFile = "Activ.dat";

}  // namespace

// These are milliseconds on the monotonic steady clock, so only differences between two calls mean
// anything; the value is not wall-clock time.
int64_t SteadyNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void MonitorEngine::PushHa(uint32_t command, uint32_t session, wire::ProtocolMessage message) {
  // With no HA queue the command is dropped without a trace. Session 0 is used for link sends and
  // console broadcasts.
  if (haQueue_) haQueue_->Push(HaCommand{command, session, std::move(message)});
}

void MonitorEngine::SendToStandby(uint16_t code, std::vector<uint8_t> data) {
  // This goes through the same queue as connect and disconnect jobs, so it leaves in the order it
  // was pushed relative to them.
  PushHa(HA_CMD_SEND_LINK, 0, wire::ProtocolMessage(wire::MSG_KIND_DATA, code, std::move(data)));
}

void MonitorEngine::SendToSession(uint32_t session, uint16_t code, std::vector<uint8_t> data) {
  PushHa(HA_CMD_SEND_SESSIONS, session, wire::ProtocolMessage(wire::MSG_KIND_DATA, code, std::move(data)));
}

// This changes only the stored mode and pushes no link or listen jobs. ApplyHaMode is what starts
// and stops them.
void MonitorEngine::SetMode(uint32_t mode) { ctx_.settings.SetHaMode(mode); }

// When the context supplies no interface object, the system one is used. Shutdown below falls back
// to the system call in the same way.
netif::Netif& MonitorEngine::Interfaces() { return ctx_.netif ? *ctx_.netif : netif::SystemNetif(); }

bool MonitorEngine::Shutdown() { return ctx_.shutdownSystem ? ctx_.shutdownSystem() : monitor::ShutdownSystem(); }

// --- records and files ---

void MonitorEngine::LoadStandbyFile() {
  ScopedLock lock(lock_);
  const auto bytes = persist::ReadFile(ctx_.settings.GetDataFolder() + kStandbyFile);
  // A missing or empty file leaves the record as it was.
  if (bytes && !bytes->empty()) standby_.Read(*bytes);
}

void MonitorEngine::LoadActiveFile() {
  ScopedLock lock(lock_);
  const auto bytes = persist::ReadFile(ctx_.settings.GetDataFolder() + kActiveFile);
  if (bytes && !bytes->empty()) active_.Read(*bytes);
}

// A file that cannot be written leaves its record dirty, so the next save tries again.
void MonitorEngine::SaveStandbyFile() {
  ScopedLock lock(lock_);
  const auto bytes = standby_.Write();
  if (!persist::WriteFileAtomic(ctx_.settings.GetDataFolder() + kStandbyFile, bytes)) standby_.MarkDirty();
}

void MonitorEngine::SaveActiveFile() {
  ScopedLock lock(lock_);
  const auto bytes = active_.Write();
  if (!persist::WriteFileAtomic(ctx_.settings.GetDataFolder() + kActiveFile, bytes)) active_.MarkDirty();
}

namespace {

// The bytes `record` would be stored as with the fields read from `data`.
template <typename Record>
std::vector<uint8_t> StoredBytes(std::span<const uint8_t> data) {
  // The record is built fresh, so the file gets only what `data` yields once parsed and written
  // back, not the raw console bytes and not the fields of the live record.
  Record candidate;
  candidate.Read(data);
  return candidate.Write();
}

}  // namespace

std::optional<std::vector<uint8_t>> MonitorEngine::SetStandbyData(std::span<const uint8_t> data) {
  ScopedLock lock(lock_);
  // The file is written first. If that write fails, the live record stays untouched and nullopt
  // tells the console the change was not made; SaveChange has already logged why.
  if (!SaveChange(kStandbyFile, StoredBytes<monitor::StandbyData>(data))) return std::nullopt;
  // The reset comes before the read so that fields absent from `data` do not keep old values. This
  // matches the fresh candidate that was written to the file.
  standby_.Reset();
  standby_.Read(data);  // what the file now holds, so the record is not dirty
  return GetStandbyText();
}

std::optional<std::vector<uint8_t>> MonitorEngine::SetActiveData(std::span<const uint8_t> data) {
  ScopedLock lock(lock_);
  if (!SaveChange(kActiveFile, StoredBytes<monitor::ActiveData>(data))) return std::nullopt;
  active_.Reset();
  active_.Read(data);
  return GetActiveText();
}

// This is the reply encoding built by ha::WriteStandby, which is separate from the file bytes made
// by Write.
std::vector<uint8_t> MonitorEngine::GetStandbyText() {
  persist::LeWriter w;
  ha::WriteStandby(w, standby_.Fields());
  return w.Take();
}

std::vector<uint8_t> MonitorEngine::GetActiveText() {
  persist::LeWriter w;
  ha::WriteActive(w, active_.Fields());
  return w.Take();
}

// --- modes ---

void MonitorEngine::ApplyHaMode(bool startup) {
  ScopedLock lock(lock_);
  const uint32_t mode = ctx_.settings.GetHaMode();
  const std::optional<bool> accountsUpdated = ha::AccountsUpdatedIn(mode);
  // An unknown mode gets nullopt here, so nothing is queued and the accounts are left alone.
  if (!accountsUpdated) return;
  if (ha::IsActiveSide(mode)) {
    PushHa(HA_CMD_STOP_LISTEN);
    const ha::ActiveFields active = active_.Fields();
    // The active side never listens. Connect or disconnect is queued only at startup, and only
    // when a standby address is set; with address 0 no link job is queued.
    if (startup && active.standbyAddress != 0) PushHa(active.connectAtStartup ? HA_CMD_CONNECT : HA_CMD_DISCONNECT);
  } else if (ha::IsStandbySide(mode)) {
    PushHa(HA_CMD_DISCONNECT);
    // The standby side drops any outgoing link. At startup, listening follows the standby record's
    // flag.
    if (startup) PushHa(standby_.Fields().listenAtStartup ? HA_CMD_START_LISTEN : HA_CMD_STOP_LISTEN);
  } else {
    // In any mode that is neither side, both the link and the listener are stopped.
    PushHa(HA_CMD_DISCONNECT);
    PushHa(HA_CMD_STOP_LISTEN);
  }
  // The fail-over that left the node in a failed-over mode switched the accounts itself.
  if (!ha::IsFailedOver(mode)) SetAccountsUpdated(kAllAccounts, *accountsUpdated);
}

void MonitorEngine::ForceHaMode(uint32_t mode) {
  ScopedLock lock(lock_);
  const uint32_t current = ctx_.settings.GetHaMode();
  if (current == HA_MODE_OFFLINE) {
    std::string mac;
    // When leaving offline after a query-IP release, the interface is brought back up by the MAC
    // stored in the active record. If the MAC is not found, the interface is left as it is, but
    // the release action is still cleared.
    if (active_.ReleaseAction() == ha::FAILOVER_QUERY_IP && active_.GetInterfaceMac(mac)) {
      net_interface::NetInterface nic(Interfaces());
      if (nic.SelectByMac(mac, false)) nic.SetInterfaceUp(nic.index(), true);
    }
    active_.SetReleaseAction(monitor::kNoReleaseAction);
    SetAccountsUpdated(kAllAccounts, true);
  } else if (current == HA_MODE_TAKEN_OVER) {
    // When leaving taken-over, the server that was taken over is released and its new state is
    // stored in the standby record.
    if (auto server = standby_.FindTakenOverServer()) {
      ReleaseTakenOverServer(*server, true);
      standby_.UpdateServer(*server);
    }
  }
  // The mode is stored whatever the current mode was; only offline and taken-over get the extra
  // steps above.
  SetMode(mode);
}

uint32_t MonitorEngine::ChangeHaMode(uint32_t mode, uint32_t force) {
  ScopedLock lock(lock_);
  if (force == wire::kForceMode) {
    // ForceHaMode takes lock_ again on this same thread while ChangeHaMode already holds it.
    ForceHaMode(mode);
    ReapplyHaMode();
  } else if (force == wire::kSetModeUnlessFailedOver) {
    if (!ha::IsFailedOver(ctx_.settings.GetHaMode())) {
      SetMode(mode);
      ReapplyHaMode();
    }
  }
  // Any other force value changes nothing. The mode returned is the one in effect, so a
  // kSetModeUnlessFailedOver request made while failed over returns the old mode.
  return ctx_.settings.GetHaMode();
}

void MonitorEngine::OnHeartbeatTimer() {
  ScopedLock lock(lock_);
  // Heartbeats are queued in every mode except standalone, offline and failed-over modes included.
  if (ctx_.settings.GetHaMode() != HA_MODE_STANDALONE) PushHa(HA_CMD_HEARTBEAT);
}

// --- console commands ---

void MonitorEngine::ActiveLinkCommand(LinkCommand command) {
  ScopedLock lock(lock_);
  switch (command) {
    case LinkCommand::kGoodbye:
      // The link thread takes its jobs in order, so the goodbye leaves before the link closes.
      SendToStandby(HA_GOODBYE);
      PushHa(HA_CMD_DISCONNECT);
      PushHa(HA_CMD_REPORT_LINK);  // also when it was down already
      break;
    case LinkCommand::kConnect:
      // Only the active side connects. Elsewhere the console still gets a link report as its
      // answer.
      PushHa(ha::IsActiveSide(ctx_.settings.GetHaMode()) ? HA_CMD_CONNECT : HA_CMD_REPORT_LINK);
      break;
    case LinkCommand::kReport: PushHa(HA_CMD_REPORT_LINK); break;
    case LinkCommand::kAskFailback: PushHa(HA_CMD_FAILBACK); break;
  }
}

void MonitorEngine::StandbyListenCommand(ListenCommand command) {
  ScopedLock lock(lock_);
  switch (command) {
    case ListenCommand::kStop:
      PushHa(HA_CMD_STOP_LISTEN);
      PushHa(HA_CMD_REPORT_LISTEN);  // also when it did not run
      break;
    case ListenCommand::kStart:
      // Only the standby side starts listening. Elsewhere the console gets a listen report
      // instead.
      PushHa(ha::IsStandbySide(ctx_.settings.GetHaMode()) ? HA_CMD_START_LISTEN : HA_CMD_REPORT_LISTEN);
      break;
    case ListenCommand::kReport: PushHa(HA_CMD_REPORT_LISTEN); break;
  }
}

void MonitorEngine::ReportServerState(const std::string& name) {
  ScopedLock lock(lock_);
  const auto server = standby_.FindServer(name);
  // The state is connected only when the server is known and has a nonzero session. An unknown
  // name is reported with state 0 and the name it was asked for.
  const ha::TargetStateNotice notice{server && server->sessionId != 0 ? ha::kTargetConnected : uint8_t{0}, name};
  PushHa(HA_CMD_TO_CONSOLES, 0,
         wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_TARGET_STATE, ha::WriteTargetStateNotice(notice)));
}

void MonitorEngine::SetServerConnection(const std::string& name, uint32_t session, bool connected,
                                        uint32_t address, uint32_t mask) {
  ScopedLock lock(lock_);
  if (!standby_.SetServerConnection(name, session, connected, address, mask)) {
    ctx_.log.Write(name + ": Error during initialization phase.");
  } else {
    // The message depends on `session` being nonzero, not on the `connected` flag.
    ctx_.log.Write(name + (session ? ": Successfuly connected!" : ": Successfuly disconnected!"));
  }
}

std::optional<MonitorEngine::Handshake> MonitorEngine::GetServerHandshake(const std::string& name) {
  ScopedLock lock(lock_);
  const auto server = standby_.FindServer(name);
  if (!server) return std::nullopt;
  // The stored takenOver value is reduced to a bool for the handshake.
  return Handshake{server->procedure, server->address, server->mask, server->takenOver != 0};
}

}  // namespace velmora::engine
