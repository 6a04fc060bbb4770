#pragma once
// One active node's connection to the standby server, served by a thread of its own once the
// active has proven that it holds the pair's key (the server's handshake). Its hello then names
// the session after a monitored server, and the session carries the standby protocol for that
// server: readiness, fail-over answers, goodbye and fail-back requests. Messages for the active
// are queued by any thread and sent by the session's thread as the socket takes them.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/service/wake_event.h"
#include "protocol/wire/framed_socket.h"
#include "protocol/wire/protocol_message.h"
#include "service/monitor/pair/pair_role.h"
#include "service/engine/sync/record_queue.h"
#include "service/monitor/pair/current_sessions.h"
#include "service/server/server_session.h"

namespace velmora::pair {

class StandbySession : public server::ServerSession {
 public:
  enum class End {
    kStopped,  // the server is stopping
    kClosed,   // the connection ended
    kRefused,  // an unknown name: the engine is not told
  };

  StandbySession(uint32_t id, std::unique_ptr<wire::FramedSocket> socket, std::string peer,
                 PairRole& pair, CurrentSessions& current, const std::atomic<bool>& stopFlag,
                 int stopEvent);

  void Run() override;
  // Queues a message from any thread and wakes the session.
  void Push(wire::ProtocolMessage message);
  // From any thread: the session sends what is queued, then ends its connection (as a close).
  void Close();

  // Whether a hello was accepted; read by any thread (only named sessions are sent messages).
  bool Named() const { return named_.load(); }
  // Empty until a hello was accepted; read by the session's own thread, or after it ended.
  const std::string& Name() const { return name_; }
  End Ending() const { return end_; }
  bool GoodbyeSeen() const { return goodbye_; }
  bool ForcedOk() const { return forcedOk_; }

 private:
  End Serve();
  bool HandleStandbyMessage(wire::ProtocolMessage& message);
  bool Hello(const wire::ProtocolMessage& message);
  bool SendQueued();

  std::unique_ptr<wire::FramedSocket> socket_;
  PairRole& pair_;
  CurrentSessions& current_;
  const std::atomic<bool>& stopFlag_;
  int stopEvent_;
  engine::RecordQueue<wire::ProtocolMessage> queue_;
  // Made with the session, before it is listed, so that other threads can wake it at once.
  service::WakeEvent wake_;
  std::string name_;
  std::atomic<bool> named_{false};
  std::atomic<bool> closing_{false};
  End end_ = End::kStopped;
  bool forcedOk_ = false;
  bool goodbye_ = false;
};

}  // namespace velmora::pair
