#pragma once
// One console connection, served by a thread of its own. The thread sleeps in poll() until the
// console sends something, another thread queues a message for it, or the server stops; it
// never polls on a timer. Received frames become messages for the handler; queued messages are
// sent as the socket takes them, without ever blocking the thread on a slow console. While a
// large answer is still waiting to go out, no further request is read, so a console that sends
// but does not read cannot make the service queue without bound.

#include <atomic>
#include <chrono>
#include <cstdint>

#include "service/engine/sync/record_queue.h"
#include "service/link/console/console_connection.h"
#include "service/link/wire/framed_socket.h"

namespace velmora::link {

// A session that has not logged in within this time is closed, so idle connections cannot hold
// the limited session slots.
inline constexpr std::chrono::seconds kLoginDeadline{30};

class ConsoleSession : public ConsoleConnection {
 public:
  // Adopts the accepted socket. `stopFlag` and `stopEvent` are the server's.
  ConsoleSession(uint32_t id, int handle, const std::atomic<bool>& stopFlag, int stopEvent,
                 const ConsoleMessageHandler& handler);
  ~ConsoleSession() override;
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  // Makes the wake-up event; false (socket closed) when it cannot be made.
  bool Open();
  // Serves the connection until it ends: true when the console went away or the connection
  // failed, false when the server is stopping. Queued messages not yet sent are dropped.
  bool Run();
  // Queues a message from any thread and wakes the session.
  void Push(ProtocolMessage message);

  uint32_t SessionId() const override { return id_; }
  // Read by other threads: notifications go only to sessions that have logged in.
  bool LoggedIn() const override { return loggedIn_.load(); }
  void SetLoggedIn(bool loggedIn) override { loggedIn_ = loggedIn; }
  void Reply(ProtocolMessage message) override { Push(std::move(message)); }
  void CloseAfterReplies() override;

 private:
  bool ReceiveRequests();
  // Moves queued messages into the socket's output and sends what the socket takes; false when
  // the connection failed.
  bool SendQueued();
  bool Backlogged() const;

  uint32_t id_;
  const std::atomic<bool>& stopFlag_;
  int stopEvent_;
  const ConsoleMessageHandler& handler_;
  FramedSocket socket_;
  engine::RecordQueue<ProtocolMessage> queue_;
  int wakeEvent_ = -1;
  std::atomic<bool> loggedIn_{false};
  bool closing_ = false;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace velmora::link
