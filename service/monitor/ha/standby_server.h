#pragma once
// The standby's TCP server: the active nodes of the pair connect to it, one session (and thread)
// each. It runs only with the pair's key loaded; starting and stopping it is done by the
// high-availability link thread, and whether it runs decides whether the standby's pending
// fail-over timer acts.
//
// At most kMaxStandbySessions connections are served at a time; further ones are closed at once.
// Sessions are named by a counter, never 0. Stopping ends every session without telling the
// engine that its server disconnected.

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/engine/core/monitor_engine.h"
#include "service/server/tcp_server_base.h"
#include "protocol/wire/protocol_message.h"
#include "service/monitor/ha/standby_session.h"
#include "service/monitor/linkkey/link_key.h"

namespace velmora::monitor {

inline constexpr int kMaxStandbySessions = 8;

class StandbyServer : public link::TcpServerBase {
 public:
  explicit StandbyServer(engine::MonitorEngine& engine);
  ~StandbyServer() override;

  // Port and listen address text (empty: every address); used by the next start.
  void SetEndpoint(uint16_t port, std::string address);
  // Starts the listener with `key` and waits until it listens or failed; true when it listens.
  bool StartListening(LinkKey key);
  // Ends every session, then the listener.
  void Stop();
  bool IsRunning() const { return running_.load(); }
  bool HasClients() const { return sessionCount_.load() > 0; }
  // Queues a message on the session with that id, or on every session for id 0.
  void Send(uint32_t session, const link::ProtocolMessage& message);
  uint16_t Port() const { return port_; }

 protected:
  int Run() override;

 private:
  void StartSession(int handle);
  void SessionThread(std::shared_ptr<StandbySession> session);
  void JoinFinishedThreads();

  engine::MonitorEngine& engine_;
  uint16_t port_ = 0;
  std::string address_;
  LinkKey key_;

  std::mutex stateMutex_;
  std::condition_variable stateChanged_;
  bool startDone_ = false;
  std::atomic<bool> running_{false};

  std::mutex sessionsMutex_;
  std::vector<std::shared_ptr<StandbySession>> sessions_;
  std::atomic<int> sessionCount_{0};
  uint32_t lastId_ = 0;
  std::map<uint32_t, std::thread> threads_;
  std::vector<uint32_t> finished_;
  std::condition_variable sessionEnded_;
};

}  // namespace velmora::monitor
