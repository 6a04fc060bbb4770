/*
 * Serves one accepted connection on its own thread. Run loops over reading frames, flushing queued
 * output and polling the socket, the wake eventfd and the server's stop event. Incoming messages
 * go to HandleProof until the key is proven, and then to HandleStandbyMessage, which passes them
 * to the engine under the session's name. Other threads only call Push, which queues the message
 * and bumps the eventfd so the poll returns. The whole proof must finish within kLinkProofDeadline
 * of construction.
 */
#include "service/monitor/ha/standby_session.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "platform/crypto/hmac_sha256.h"
#include "platform/persist/le_reader.h"
#include "protocol/wire/message_data.h"
#include "protocol/wire/ha_link_codes.h"

namespace velmora::monitor {

using link::ProtocolMessage;
using namespace engine;

StandbySession::StandbySession(uint32_t id, int handle, MonitorEngine& engine, const LinkKey& key,
                               const std::atomic<bool>& stopFlag, int stopEvent)
    : id_(id),
      engine_(engine),
      key_(key),
      stopFlag_(stopFlag),
      stopEvent_(stopEvent),
      proofDeadline_(std::chrono::steady_clock::now() + kLinkProofDeadline) {
  socket_.Attach(handle);
}

StandbySession::~StandbySession() {
  if (wakeEvent_ >= 0) ::close(wakeEvent_);
}

// If eventfd fails, the socket is closed, so Open returns false and the thread ends the session as
// refused.
bool StandbySession::Open() {
  wakeEvent_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeEvent_ < 0) socket_.Close();
  return !socket_.IsClosed();
}

// The eventfd counter adds up, so several pushes before the session wakes cost only one read.
void StandbySession::Push(ProtocolMessage message) {
  queue_.Push(std::move(message));
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeEvent_, &one, sizeof one);
}

bool StandbySession::SendQueued() {
  ProtocolMessage message;
  while (!queue_.Pop(message)) socket_.QueueFrame(message.Serialise());
  return socket_.Flush();
}

// A two-step state machine; any message that is out of order, of another kind or of the wrong size
// returns false. The answer is the standby's own random challenge followed by its proof. The
// active's later proof must cover the standby's challenge first and carry the active role.
bool StandbySession::HandleProof(const ProtocolMessage& message) {
  if (message.Kind() != 2) return false;
  const auto data = message.Data();
  if (proof_ == Proof::kAwaitChallenge && message.Code() == HA_AUTH_CHALLENGE && data.size() == kChallengeSize) {
    auto own = crypto::RandomBytes(kChallengeSize);
    if (!own) return false;
    ownChallenge_ = std::move(*own);
    peerChallenge_.assign(data.begin(), data.end());
    std::vector<uint8_t> answer = ownChallenge_;
    const auto proof = LinkProof(key_, LinkRole::kStandby, peerChallenge_, ownChallenge_);
    if (proof.empty()) return false;
    answer.insert(answer.end(), proof.begin(), proof.end());
    Push(ProtocolMessage(2, HA_AUTH_ANSWER, std::move(answer)));
    proof_ = Proof::kAwaitProof;
    return true;
  }
  if (proof_ == Proof::kAwaitProof && message.Code() == HA_AUTH_PROOF &&
      CheckLinkProof(key_, LinkRole::kActive, ownChallenge_, peerChallenge_, data)) {
    proof_ = Proof::kProven;
    return true;
  }
  return false;
}

// Returns false only for a hello whose name the engine does not know. Messages of another kind, an
// empty hello and anything sent before an accepted hello are ignored.
bool StandbySession::HandleStandbyMessage(ProtocolMessage& message) {
  if (message.Kind() != 2) return true;
  const uint16_t code = message.Code();
  if (code == HA_HELLO) {
    if (!message.HasData()) return true;
    const std::string name = link::ZeroTerminatedDataText(message);
    const auto handshake = engine_.GetServerHandshake(name);
    if (!handshake) return false;  // an unknown name ends the session; no server is touched
    name_ = name;
    persist::LeWriter w;
    w.WriteU32(handshake->procedure);
    w.WriteU32(handshake->address);
    w.WriteU32(handshake->mask);
    Push(ProtocolMessage(2, handshake->takenOver ? HA_INIT_TAKEN_OVER : HA_INIT, w.Take()));
    return true;
  }
  if (name_.empty()) return true;  // nothing but a hello names the session
  switch (code) {
    case HA_GOODBYE:
      engine_.SetServerConnection(name_, 0, true, 0, 0);
      goodbye_ = true;
      break;
    // If the address or mask data is missing, both are recorded as 0. This session's id is stored
    // with the server.
    case HA_READY: {
      auto reader = link::DataReader(message);
      uint32_t address = 0;
      uint32_t mask = 0;
      if (!reader.ReadU32(address) || !reader.ReadU32(mask)) address = mask = 0;
      engine_.SetServerConnection(name_, id_, true, address, mask);
      engine_.ReportServerState(name_);
      initialised_ = true;
      break;
    }
    case HA_FAILOVER_DONE: engine_.OnFailoverReleased(name_); break;
    // HA_FORCE_SHUTDOWN is sent to the active, and forcedOk_ becomes true only if HA_FORCE_DONE
    // follows.
    case HA_FAILOVER_FAILED:
      Push(ProtocolMessage(2, HA_FORCE_SHUTDOWN));
      forcedOk_ = false;
      break;
    case HA_FORCE_FAILED: engine_.OnForcedFailoverFailed(name_); break;
    case HA_FORCE_DONE: forcedOk_ = true; break;
    case HA_FAILBACK_REQUEST: {
      const auto answer = engine_.HandleFailbackRequest(name_);
      Push(answer ? ProtocolMessage(2, HA_FAILBACK_OK, *answer) : ProtocolMessage(2, HA_FAILBACK_REFUSED));
      break;
    }
    default: break;
  }
  return true;
}

StandbySession::End StandbySession::Run() {
  std::vector<uint8_t> payload;
  for (;;) {
    if (stopFlag_) return End::kStopped;
    // Checked on every pass, so a peer that stays silent, or sends only part of the proof, is cut
    // off at the deadline.
    if (proof_ != Proof::kProven && std::chrono::steady_clock::now() >= proofDeadline_) {
      socket_.Close();
      return End::kRefused;
    }
    while (socket_.ReceiveFrame(payload)) {
      ProtocolMessage message;
      if (!message.Read(payload)) {
        socket_.Close();
        break;
      }
      const bool proven = proof_ == Proof::kProven;
      if (!(proven ? HandleStandbyMessage(message) : HandleProof(message))) {
        socket_.Close();
        return End::kRefused;
      }
    }
    // A failed flush closes the socket. A close before the key is proven ends as refused, so the
    // engine never hears of an unproven peer.
    if (!socket_.IsClosed() && !SendQueued()) socket_.Close();
    if (socket_.IsClosed()) return proof_ == Proof::kProven ? End::kClosed : End::kRefused;

    short events = POLLIN;
    // POLLOUT is requested only while output is waiting; otherwise poll would return at once on
    // every pass.
    if (socket_.PendingOutput() > 0) events |= POLLOUT;
    pollfd fds[3] = {{socket_.Handle(), events, 0}, {wakeEvent_, POLLIN, 0}, {stopEvent_, POLLIN, 0}};
    int timeout = -1;
    // Before the proof, poll waits no longer than the deadline plus one millisecond, because the
    // cast truncates. For example, 2.4 ms left casts to 2 and becomes 3, so the next pass finds
    // the deadline passed instead of spinning. A deadline already past gives 0.
    if (proof_ != Proof::kProven) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(proofDeadline_ -
                                                                              std::chrono::steady_clock::now());
      timeout = static_cast<int>(left.count() < 0 ? 0 : left.count() + 1);
    }
    if (::poll(fds, 3, timeout) < 0 && errno != EINTR) {
      socket_.Close();
      return End::kClosed;
    }
    // The read resets the eventfd counter; the pushed messages are sent by SendQueued on the next
    // pass.
    if (fds[1].revents & POLLIN) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t n = ::read(wakeEvent_, &count, sizeof count);
    }
  }
}

}  // namespace velmora::monitor
