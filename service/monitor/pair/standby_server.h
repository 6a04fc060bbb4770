#pragma once
// The standby's TCP server: the active nodes of the pair connect to it, one session (and thread)
// each. It runs only with the pair's key loaded; starting and stopping it is done by the
// high-availability link thread, and whether it runs decides whether the standby's pending
// fail-over timer acts.
//
// Connections wait in the pool of TcpServerBase until they have proven the key (no frame larger
// than the proof is read, the proof deadline applies, a full pool drops a waiting connection for
// a newcomer, but never one whose challenge came for one that has sent nothing); only then do
// they get a session and a thread. At most kMaxStandbySessions sessions run at a time. Messages
// (heartbeats included) go only to sessions that a hello has named. When a session ends, the
// engine hears of it only when the session is still the current one for its server (see
// current_sessions.h). Stopping ends every session without telling the engine that its server
// disconnected.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "protocol/wire/protocol_message.h"
#include "service/monitor/pair/pair_role.h"
#include "service/monitor/pair/current_sessions.h"
#include "service/monitor/pair/standby_session.h"
#include "service/monitor/pair/link_key.h"
#include "service/server/guess_guard.h"
#include "service/server/tcp_server_base.h"

namespace velmora::pair {

inline constexpr int kMaxStandbySessions = 8;
// Connections waiting for their key proof at most: room enough that a crowd from many addresses
// that keeps reconnecting cannot drop the active before its proof's round trip is done.
inline constexpr size_t kProofPoolSize = 64;

class StandbyServer : public server::TcpServerBase {
 public:
  explicit StandbyServer(PairRole& pair);
  ~StandbyServer() override;

  // Port and listen address text (empty: every address); used by the next start.
  void SetEndpoint(uint16_t port, std::string address);
  // Starts the listener with `key` and waits until it listens or its first try failed; true when
  // it listens. A listener that failed keeps trying (see TcpServerBase::ListenUntilStopped) and
  // calls `cameUp` on its own thread when it listens at last. A listener still trying an earlier
  // endpoint is ended first.
  bool StartListening(LinkKey key, std::function<void()> cameUp);
  // Ends every session, then the listener (one still trying to listen too); true when it
  // listened.
  bool Stop();
  bool IsRunning() const { return running_.load(); }
  bool HasClients() const { return SessionCount() > 0; }
  // Queues a message on the named session with that id, or on every named session for id 0.
  void Send(uint32_t session, const wire::ProtocolMessage& message);
  // Ends the session with that id once it has sent what is queued.
  void Close(uint32_t session);
  uint16_t Port() const { return port_; }

 protected:
  int Run() override;
  std::unique_ptr<server::Handshake> NewHandshake(const std::string& peer) override;
  std::shared_ptr<server::ServerSession> NewSession(uint32_t id, std::unique_ptr<wire::FramedSocket> socket,
                                                  const std::string& peer, wire::ProtocolMessage opening) override;
  void SessionEnded(server::ServerSession& session) override;
  void WriteLog(const std::string& line) override;

 private:
  PairRole& pair_;
  uint16_t port_ = 0;
  std::string address_;
  LinkKey key_;
  std::function<void()> cameUp_;
  server::GuessGuard proofs_{"wrong standby link key proof(s)"};
  CurrentSessions current_;

  std::mutex stateMutex_;
  std::condition_variable stateChanged_;
  bool startDone_ = false;
  std::atomic<bool> running_{false};
};

}  // namespace velmora::pair
