#pragma once
// The service's console server: a listener thread on the configured address and port that
// filters clients by their IPv4 address and serves each accepted connection on a thread of its
// own. Engine workers reach the connected consoles through it: answers to one session by its
// identifier, notifications to every session.
//
// Lock order: the session-list lock, then a session's queue lock; nothing else is taken under
// them, so any thread may send while holding the engine lock.

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "service/engine/core/console_outlet.h"
#include "service/engine/core/monitor_engine.h"
#include "service/engine/sync/sync_mutex.h"
#include "service/link/console/console_connection.h"
#include "service/link/console/console_dispatcher.h"
#include "service/link/console/console_session.h"
#include "service/server/log_throttle.h"
#include "service/server/tcp_server_base.h"

namespace velmora::link {

// Connections beyond this many are refused (and the refusals counted in the log).
inline constexpr int kMaxConsoleSessions = 64;
// Of those, at most this many may be waiting to log in, so that connections that never log in
// cannot keep a real console out.
inline constexpr int kMaxPendingLogins = 8;

class ConsoleServer : public TcpServerBase, public engine::ConsoleOutlet {
 public:
  // Serves the console protocol of the engine.
  explicit ConsoleServer(engine::MonitorEngine& engine);
  // Hands every received message to `handler` instead (for tests of the server alone).
  ConsoleServer(engine::MonitorEngine& engine, ConsoleMessageHandler handler);
  ~ConsoleServer() override;

  // Sets the stop flag, waits for every session to end, then for the listener.
  void Stop();

  // True while at least one session runs. Workers build notifications only then.
  bool HasClients() override { return sessionCount_.load() > 0; }
  bool HasSession(uint32_t session) override;
  bool SendTo(uint32_t session, uint16_t kind, uint16_t code, std::vector<uint8_t> data) override;
  // To every session that has logged in.
  void SendToAll(uint16_t kind, uint16_t code, std::vector<uint8_t> data) override;
  void SendToAll(const ProtocolMessage& message);

  ConsoleDispatcher& Dispatcher() { return dispatcher_; }

 protected:
  int Run() override;

 private:
  void StartSession(int handle, const std::string& peer);
  // Why a new connection is refused now; empty when it is accepted.
  std::string RefusalReason();
  int PendingLogins();
  void SessionThread(std::shared_ptr<ConsoleSession> session);
  void RemoveSession(const ConsoleSession* session);
  void JoinFinishedThreads();
  uint32_t NextSessionId();

  engine::MonitorEngine& engine_;
  ConsoleDispatcher dispatcher_;
  ConsoleMessageHandler handler_;

  engine::SyncMutex sessionLock_;
  std::vector<std::shared_ptr<ConsoleSession>> sessions_;  // in order of arrival
  std::atomic<int> sessionCount_{0};
  uint32_t lastSessionId_ = 0;  // used by the listener thread only
  LogThrottle refusals_;        // used by the listener thread only

  std::mutex threadsMutex_;
  std::condition_variable sessionEnded_;
  std::map<uint32_t, std::thread> threads_;
  std::vector<uint32_t> finished_;
};

}  // namespace velmora::link
