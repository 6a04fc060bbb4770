#pragma once
// The service's console server: a listener on the configured address and port that filters
// clients by their IPv4 address, reads nothing from a connection but its login (in the waiting
// pool of server::TcpServerBase, no larger than a login can be), and serves each connection whose login
// arrived on a thread of its own. Engine workers reach the logged-in consoles through it:
// answers to one session by its identifier, notifications to every session, each encoded once
// and shared by every session's queue.
//
// Lock order: the session-list lock, then a session's queue lock; nothing else is taken under
// them, so any thread may send while holding the engine lock.

#include <memory>
#include <string>
#include <vector>

#include "service/engine/core/console_outlet.h"
#include "service/engine/core/monitor_engine.h"
#include "service/link/console/console_connection.h"
#include "service/link/console/console_dispatcher.h"
#include "service/link/console/console_session.h"
#include "service/server/tcp_server_base.h"

namespace velmora::link {

// Sessions beyond this many are refused (and the refusals counted in the log).
inline constexpr int kMaxConsoleSessions = 64;
// Connections waiting for their login (and logins being checked) at most; a full pool makes room
// for a newcomer by dropping a waiting one, so that connections that never log in cannot keep a
// real console out.
inline constexpr size_t kLoginPoolSize = 16;
// Logins waiting out the back-off of their address (outside the pool) at most: room for a real
// console beside dozens of guessers on its address; beyond it the one that has waited least of
// the address holding most goes.
inline constexpr size_t kDelayedLogins = 64;
// A connection whose login has not arrived within this time is closed.
inline constexpr std::chrono::seconds kLoginDeadline{5};

class ConsoleServer : public server::TcpServerBase, public engine::ConsoleOutlet {
 public:
  // Serves the console protocol of the engine and of the pair's role.
  ConsoleServer(engine::MonitorEngine& engine, pair::PairRole& pair);
  // Hands every received message to `handler` instead (for tests of the server alone); the
  // handler decides the login.
  ConsoleServer(engine::MonitorEngine& engine, pair::PairRole& pair, ConsoleMessageHandler handler);
  ~ConsoleServer() override;

  // Sets the stop flag, waits for every session to end, then for the listener.
  void Stop() { StopServing(); }

  // True while at least one console has logged in. Workers build notifications only then.
  bool HasClients() override;
  bool HasSession(uint32_t session) override;
  bool SendTo(uint32_t session, uint16_t kind, uint16_t code, std::vector<uint8_t> data) override;
  // To every session that has logged in; the message is encoded once.
  void SendToAll(uint16_t kind, uint16_t code, std::vector<uint8_t> data) override;
  void SendToAll(const wire::ProtocolMessage& message);
  // The same for several messages, encoded once one after the other: each session queues (and
  // sends) them as one piece, with one wake-up.
  void SendAllToAll(std::vector<engine::OutletMessage> messages) override;

  ConsoleDispatcher& Dispatcher() { return dispatcher_; }
  // Told on the session's thread after each request a console made (its login included) was
  // handled by the engine's dispatcher. Set before Start.
  void SetRequestObserver(std::function<void()> observer) { requestObserver_ = std::move(observer); }

 protected:
  int Run() override;
  bool Admits(const sockaddr_in& peer) override;
  std::unique_ptr<server::Handshake> NewHandshake(const std::string& peer) override;
  std::shared_ptr<server::ServerSession> NewSession(uint32_t id, std::unique_ptr<wire::FramedSocket> socket,
                                            const std::string& peer, wire::ProtocolMessage opening) override;
  void WriteLog(const std::string& line) override;

 private:
  // Queues encoded frames on every session that has logged in.
  void PushToLoggedIn(const SharedFrame& frames);

  engine::MonitorEngine& engine_;
  ConsoleDispatcher dispatcher_;
  ConsoleMessageHandler handler_;
  std::function<void()> requestObserver_;
  engine::IpFilter filter_;  // read by the listener thread at its start
};

}  // namespace velmora::link
