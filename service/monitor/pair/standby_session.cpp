#include "service/monitor/pair/standby_session.h"

#include <poll.h>

#include <cerrno>

#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "service/monitor/pair/standby_link_data.h"

namespace velmora::pair {

using wire::MSG_KIND_DATA;
using wire::ProtocolMessage;
using namespace engine;

StandbySession::StandbySession(uint32_t id, std::unique_ptr<wire::FramedSocket> socket, std::string peer,
                               PairRole& pair, CurrentSessions& current, const std::atomic<bool>& stopFlag,
                               int stopEvent)
    : ServerSession(id, std::move(peer)),
      socket_(std::move(socket)),
      pair_(pair),
      current_(current),
      stopFlag_(stopFlag),
      stopEvent_(stopEvent) {
  // The key is proven: the frames of the standby protocol may come (the handshake's cap was the
  // proof's size).
  socket_->SetMaxPayload(wire::kMaxFramePayload);
}

void StandbySession::Push(ProtocolMessage message) {
  queue_.Push(std::move(message));
  wake_.Signal();
}

void StandbySession::Close() {
  closing_ = true;
  wake_.Signal();
}

bool StandbySession::SendQueued() {
  ProtocolMessage message;
  while (!queue_.Pop(message)) socket_->QueueFrame(message.Serialise());
  return socket_->Flush();
}

// The hello names the session after a monitored server. The name is claimed before the server's
// handshake data is read, so that a close of an older session for the same server finishes
// first: a take-over it caused is seen here.
bool StandbySession::Hello(const ProtocolMessage& message) {
  if (!message.HasData()) return true;
  const std::string name = wire::ZeroTerminatedDataText(message);
  current_.Claim(name, Id());
  const auto handshake = pair_.GetServerHandshake(name);
  if (!handshake) {  // an unknown name ends the session; no server is touched
    current_.Release(name, Id());
    return false;
  }
  if (!name_.empty() && name_ != name) current_.Release(name_, Id());
  name_ = name;
  named_ = true;
  Push(ProtocolMessage(MSG_KIND_DATA, handshake->takenOver ? HA_INIT_TAKEN_OVER : HA_INIT,
                       WriteRoleData({handshake->procedure, handshake->address, handshake->mask})));
  // The active is back: should it have missed where its address went, it hears it again.
  if (handshake->takenOver) pair_.AnnounceTakenOver(name);
  return true;
}

bool StandbySession::HandleStandbyMessage(ProtocolMessage& message) {
  if (message.Kind() != MSG_KIND_DATA) return true;
  const uint16_t code = message.Code();
  if (code == HA_HELLO) return Hello(message);
  if (name_.empty()) return true;  // nothing but a hello names the session
  switch (code) {
    case HA_GOODBYE:
      pair_.SetServerConnection(name_, 0, true, 0, 0);
      goodbye_ = true;
      break;
    case HA_READY: {
      const AddressData ready = ReadAddressData(message.Data()).value_or(AddressData{});
      pair_.SetServerConnection(name_, Id(), true, ready.address, ready.mask);
      pair_.ReportServerState(name_);
      break;
    }
    case HA_FAILOVER_DONE: pair_.OnFailoverReleased(name_); break;
    case HA_FAILOVER_FAILED:
      Push(ProtocolMessage(MSG_KIND_DATA, HA_FORCE_SHUTDOWN));
      forcedOk_ = false;
      break;
    case HA_FORCE_FAILED: pair_.OnForcedFailoverFailed(name_); break;
    case HA_FORCE_DONE: forcedOk_ = true; break;
    case HA_FAILBACK_REQUEST: {
      const auto answer = pair_.HandleFailbackRequest(name_);
      Push(answer ? ProtocolMessage(MSG_KIND_DATA, HA_FAILBACK_OK, *answer)
                  : ProtocolMessage(MSG_KIND_DATA, HA_FAILBACK_REFUSED));
      break;
    }
    default: break;
  }
  return true;
}

void StandbySession::Run() {
  end_ = Serve();
  socket_->Close();
}

StandbySession::End StandbySession::Serve() {
  if (!wake_.IsValid()) return End::kRefused;
  std::vector<uint8_t> payload;
  for (;;) {
    if (stopFlag_) return End::kStopped;
    // Frames that arrived with the key proof are in the socket's buffer already.
    while (socket_->ReceiveFrame(payload)) {
      ProtocolMessage message;
      if (!message.Read(payload)) {
        socket_->Close();
        break;
      }
      if (!HandleStandbyMessage(message)) return End::kRefused;
    }
    if (!socket_->IsClosed() && (!SendQueued() || closing_)) socket_->Close();
    if (socket_->IsClosed()) return End::kClosed;

    short events = POLLIN;
    if (socket_->PendingOutput() > 0) events |= POLLOUT;
    pollfd fds[3] = {{socket_->Handle(), events, 0}, {wake_.Handle(), POLLIN, 0}, {stopEvent_, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0 && errno != EINTR) return End::kClosed;
    if (fds[1].revents & POLLIN) wake_.Drain();
  }
}

}  // namespace velmora::pair
