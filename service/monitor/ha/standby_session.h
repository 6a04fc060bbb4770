#pragma once
// One active node's connection to the standby server, served by a thread of its own. The active
// first proves that it holds the pair's key; then its hello names the session after a monitored
// server, and the session carries the standby protocol for that server: readiness, fail-over
// answers, goodbye and fail-back requests. Messages for the active are queued by any thread and
// sent by the session's thread as the socket takes them.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "service/engine/core/monitor_engine.h"
#include "service/engine/sync/record_queue.h"
#include "protocol/wire/framed_socket.h"
#include "protocol/wire/protocol_message.h"
#include "service/monitor/linkkey/link_key.h"

namespace velmora::monitor {

class StandbySession {
 public:
  enum class End {
    kStopped,  // the server is stopping
    kClosed,   // the connection ended
    kRefused,  // no key proof, or an unknown name: the engine is not told
  };

  StandbySession(uint32_t id, int handle, engine::MonitorEngine& engine, const LinkKey& key,
                 const std::atomic<bool>& stopFlag, int stopEvent);
  ~StandbySession();
  StandbySession(const StandbySession&) = delete;
  StandbySession& operator=(const StandbySession&) = delete;

  bool Open();
  End Run();
  // Queues a message from any thread and wakes the session.
  void Push(link::ProtocolMessage message);

  uint32_t Id() const { return id_; }
  // Empty until a hello was accepted; read by the session's own thread only.
  const std::string& Name() const { return name_; }
  bool GoodbyeSeen() const { return goodbye_; }
  bool ForcedOk() const { return forcedOk_; }

 private:
  enum class Proof { kAwaitChallenge, kAwaitProof, kProven };
  // False when the session must end as refused.
  bool HandleProof(const link::ProtocolMessage& message);
  bool HandleStandbyMessage(link::ProtocolMessage& message);
  bool SendQueued();

  uint32_t id_;
  engine::MonitorEngine& engine_;
  const LinkKey& key_;
  const std::atomic<bool>& stopFlag_;
  int stopEvent_;
  link::FramedSocket socket_;
  engine::RecordQueue<link::ProtocolMessage> queue_;
  int wakeEvent_ = -1;
  Proof proof_ = Proof::kAwaitChallenge;
  std::vector<uint8_t> ownChallenge_;
  std::vector<uint8_t> peerChallenge_;
  std::chrono::steady_clock::time_point proofDeadline_;
  std::string name_;
  bool initialised_ = false;
  bool forcedOk_ = false;
  bool goodbye_ = false;
};

}  // namespace velmora::monitor
