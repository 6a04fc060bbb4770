/*
 * Holds PairRole's shared helpers and the service's start, stop and timer hooks. Most methods take
 * the engine's lock. The pending-failover timer switch has its own mutex, because the standby
 * server calls StandbyServerRunning from other threads. Link and server work goes to the link
 * thread only as queued HaCommand jobs through PushHa.
 */
#include "service/monitor/pair/pair_role.h"

#include <chrono>

#include "platform/netif/netif.h"
#include "protocol/ha/ha_mode.h"
#include "protocol/records/list_type.h"
#include "protocol/wire/message_codes.h"
#include "service/monitor/pair/shutdown_system.h"

namespace velmora::pair {

// Only differences between these values mean anything; the steady clock's epoch is unspecified.
int64_t SteadyNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

PairRole::PairRole(engine::MonitorEngine& engine, PairContext context) : engine_(engine), ctx_(std::move(context)) {
  // A context whose nowMs was cleared falls back to the steady clock, so ctx_.nowMs is always
  // callable afterwards.
  if (!ctx_.nowMs) ctx_.nowMs = SteadyNowMs;
}

uint32_t PairRole::Mode() const { return engine_.Context().settings.GetHaMode(); }

void PairRole::Log(const std::string& line) { engine_.Context().log.Write(line); }

void PairRole::PushHa(uint32_t command, uint32_t session, wire::ProtocolMessage message) {
  // Until SetLinkQueue is called, jobs are dropped. The job's cause keeps its default,
  // kDisconnect.
  if (haQueue_) haQueue_->Push(HaCommand{command, session, std::move(message)});
}

void PairRole::SendToStandby(uint16_t code, std::vector<uint8_t> data) {
  PushHa(HA_CMD_SEND_LINK, 0, wire::ProtocolMessage(wire::MSG_KIND_DATA, code, std::move(data)));
}

void PairRole::SendToSession(uint32_t session, uint16_t code, std::vector<uint8_t> data) {
  PushHa(HA_CMD_SEND_SESSIONS, session, wire::ProtocolMessage(wire::MSG_KIND_DATA, code, std::move(data)));
}

void PairRole::SetMode(uint32_t mode) {
  auto& settings = engine_.Context().settings;
  // An unchanged mode skips the write of Conf.dat.
  if (settings.GetHaMode() == mode) return;
  settings.SetHaMode(mode);
  if (!engine_.SaveSettings()) {
    Log("The high-availability mode " + std::to_string(mode) + " could not be saved in Conf.dat");
  }
}

bool PairRole::StoreMode(uint32_t mode, std::string* error) {
  engine::ChangeTicket change = engine_.ChangeSetting(&engine::ConfData::haMode, mode);
  if (change.Save()) return true;
  if (error) *error = change.FailureReason();
  return false;
}

void PairRole::SaveAccounts() { engine_.SaveList(records::ListType::kDdns); }

void PairRole::LogFailure(const std::string& line, const std::string& cause, const std::string& server) {
  Log(server.empty() ? line : server + ": " + line);
  // For example, the server "alpha" with the cause "timeout" logs "alpha: <line>" and then "alpha:
  // cause: timeout". An empty cause logs only the first line.
  if (!cause.empty()) Log(server.empty() ? "Cause: " + cause : server + ": cause: " + cause);
}

netif::Netif& PairRole::Interfaces() { return ctx_.netif ? *ctx_.netif : netif::SystemNetif(); }

bool PairRole::Shutdown() { return ctx_.shutdownSystem ? ctx_.shutdownSystem() : ShutdownSystem(); }

// --- the service's start, stop and timers ---

void PairRole::Load() {
  engine::ScopedLock lock(engine_.Lock());
  // Stdby.dat is read before Takeover.dat and Activ.dat before Release.dat, because the later
  // files are checked against those records. HA_CMD_ATTACH is queued before the jobs that
  // ApplyHaMode queues.
  LoadStandbyFile();
  LoadTakenOverFile();
  LoadActiveFile();
  LoadReleaseFile();
  PushHa(HA_CMD_ATTACH);
  ApplyHaMode(true);
}

// The link thread takes its jobs in order, also while the pool stops: the disconnect runs, and
// with it the release of the production address, before the thread ends.
void PairRole::Stop() {
  engine::ScopedLock lock(engine_.Lock());
  const uint32_t mode = Mode();
  // The disconnect or stop-listen job is queued first. Both records are then written, whatever the
  // mode.
  if (ha::IsActiveSide(mode)) {
    PushDisconnect(LeaveCause::kServiceStop);
  } else if (ha::IsStandbySide(mode)) {
    PushHa(HA_CMD_STOP_LISTEN);
  }
  SaveActiveFile();
  SaveStandbyFile();
}

void PairRole::OnSaveTimer() {
  engine::ScopedLock lock(engine_.Lock());
  // Only a changed record is written. A failed write marks the record dirty again, so the next
  // tick tries again.
  if (standby_.IsDirty()) SaveStandbyFile();
  if (active_.IsDirty()) SaveActiveFile();
}

bool PairRole::HasUnsavedChanges() {
  engine::ScopedLock lock(engine_.Lock());
  return standby_.IsDirty() || active_.IsDirty();
}

void PairRole::OnHeartbeatTimer() {
  engine::ScopedLock lock(engine_.Lock());
  // A standalone node queues no heartbeat.
  if (Mode() != HA_MODE_STANDALONE) PushHa(HA_CMD_HEARTBEAT);
}

void PairRole::SetPendingFailoverTimerSwitch(TimerSwitch timerSwitch) {
  std::lock_guard<std::mutex> lock(timerSwitchMutex_);
  pendingFailoverTimer_ = std::move(timerSwitch);
}

void PairRole::StandbyServerRunning(bool running) {
  // The flag is atomic and set before the lock is taken. The switch is called under
  // timerSwitchMutex_, so it cannot be replaced while it runs. When no switch is set, nothing is
  // armed.
  standbyServerRunning_ = running;
  std::lock_guard<std::mutex> lock(timerSwitchMutex_);
  if (pendingFailoverTimer_) pendingFailoverTimer_(running);
}

}  // namespace velmora::pair
