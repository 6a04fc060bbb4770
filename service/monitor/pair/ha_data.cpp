/*
 * Implements the locked accessors of the active and standby high-availability records. Every
 * public method holds the record's mutex_ for its whole body, either directly or through
 * FindServer, so lookups hand back copies rather than references into the server list. Changes to
 * a monitored server set dirty_, which marks the record to be written again. Reset clears the
 * stored fields through ResetStored and then the run-time fields, under one lock.
 */
#include "service/monitor/pair/ha_data.h"

namespace velmora::pair {

void ActiveData::Reset() {
  Lock lock(mutex_);
  ResetStored();
  takeoverContext_ = 0;
  releaseAction_ = kNoReleaseAction;
}

bool ActiveData::GetComputerId(std::string& withZero) const {
  Lock lock(mutex_);
  const std::string id = ha::FieldText(fields_.computerId);
  if (id.empty()) return false;
  withZero = id;
  // The terminator becomes part of the string's contents, so size() counts it: an ID of "A1" gives
  // a size of 3, and copying its bytes carries the zero along.
  withZero.push_back('\0');
  return true;
}

uint32_t ActiveData::TakeoverContext() const {
  Lock lock(mutex_);
  return takeoverContext_;
}

void ActiveData::SetTakeoverContext(uint32_t context) {
  Lock lock(mutex_);
  takeoverContext_ = context;
}

int32_t ActiveData::ReleaseAction() const {
  Lock lock(mutex_);
  return releaseAction_;
}

void ActiveData::SetReleaseAction(int32_t action) {
  Lock lock(mutex_);
  releaseAction_ = action;
}

void StandbyData::Reset() {
  Lock lock(mutex_);
  ResetStored();
  pending_ = false;
}

bool StandbyData::Pending() const {
  Lock lock(mutex_);
  return pending_;
}

void StandbyData::SetPending(bool pending) {
  Lock lock(mutex_);
  pending_ = pending;
}

// Takes no lock, so the caller must already hold mutex_, and the returned pointer is usable only
// while that lock is held.
ha::MonitoredServer* StandbyData::Find(const std::string& name) {
  for (ha::MonitoredServer& s : fields_.servers) {
    if (s.NameIs(name)) return &s;
  }
  return nullptr;
}

std::optional<ha::MonitoredServer> StandbyData::FindServer(const std::string& name) const {
  Lock lock(mutex_);
  for (const ha::MonitoredServer& s : fields_.servers) {
    if (s.NameIs(name)) return s;
  }
  return std::nullopt;
}

uint32_t StandbyData::GetServerSession(const std::string& name) const {
  const auto server = FindServer(name);
  return server ? server->sessionId : 0;
}

bool StandbyData::SetServerConnection(const std::string& name, uint32_t session, bool connected,
                                      uint32_t address, uint32_t mask) {
  Lock lock(mutex_);
  ha::MonitoredServer* s = Find(name);
  if (!s) return false;
  s->sessionId = session;
  // The session is always replaced, but the address and mask are replaced only on a connect under
  // the query procedure; otherwise they keep their earlier values.
  if (connected && s->procedure == ha::FAILOVER_QUERY_IP) {
    s->address = address;
    s->mask = mask;
  }
  dirty_ = true;
  return true;
}

bool StandbyData::UpdateServer(const ha::MonitoredServer& server) {
  Lock lock(mutex_);
  ha::MonitoredServer* s = Find(server.Name());
  if (!s) return false;
  *s = server;
  dirty_ = true;
  return true;
}

std::optional<FailoverTarget> StandbyData::FindServerForCheck(uint32_t key) {
  Lock lock(mutex_);
  for (ha::MonitoredServer& s : fields_.servers) {
    if (s.CheckFailed(key)) return FailoverTarget{s.sessionId, s.Name()};
  }
  return std::nullopt;
}

std::optional<ha::MonitoredServer> StandbyData::FindTakenOverServer() const {
  Lock lock(mutex_);
  for (const ha::MonitoredServer& s : fields_.servers) {
    if (s.takenOver) return s;
  }
  return std::nullopt;
}

}  // namespace velmora::pair
