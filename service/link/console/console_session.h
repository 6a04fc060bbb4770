#pragma once
// One console connection, served by a thread of its own. The thread sleeps in poll() until the
// console sends something, another thread queues a message for it, or the server stops; it
// never polls on a timer. Received frames become messages for the handler; queued messages are
// sent as the socket takes them, without ever blocking the thread on a slow console. While a
// large answer is still waiting to go out, no further request is read, so a console that sends
// but does not read cannot make the service queue without bound; and a console that stops
// reading while others make answers for every console is closed once more than
// kSessionOutputCap bytes wait for it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service/link/console/console_connection.h"
#include "protocol/wire/framed_socket.h"

namespace velmora::link {

// A session that has not logged in within this time is closed, so idle connections cannot hold
// the session slots for long.
inline constexpr std::chrono::seconds kLoginDeadline{10};
// The most bytes of queued answers one session may hold; a session past it is closed.
inline constexpr size_t kSessionOutputCap = 8 * 1024 * 1024;

// A serialised message, shared by every session it goes to.
using SharedFrame = std::shared_ptr<const std::vector<uint8_t>>;

class ConsoleSession : public ConsoleConnection {
 public:
  // Adopts the accepted socket. `stopFlag` and `stopEvent` are the server's; `peer` is the
  // console's address as text.
  ConsoleSession(uint32_t id, int handle, std::string peer, const std::atomic<bool>& stopFlag, int stopEvent,
                 const ConsoleMessageHandler& handler);
  ~ConsoleSession() override;
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

  // False (socket closed) when the wake-up event could not be made.
  bool Open();
  // Serves the connection until it ends: true when the console went away or the connection
  // failed, false when the server is stopping. Queued messages not yet sent are dropped.
  bool Run();
  // Queues a message from any thread and wakes the session.
  void Push(const ProtocolMessage& message);
  void Push(SharedFrame frame);
  // True once more than kSessionOutputCap bytes waited: the session then ends.
  bool Overflowed() const { return overflowed_.load(); }

  uint32_t SessionId() const override { return id_; }
  // Read by other threads: notifications go only to sessions that have logged in.
  bool LoggedIn() const override { return loggedIn_.load(); }
  void SetLoggedIn(bool loggedIn) override { loggedIn_ = loggedIn; }
  void Reply(ProtocolMessage message) override { Push(message); }
  void CloseAfterReplies() override;
  void HoldReplies(std::chrono::milliseconds delay) override;
  std::string PeerAddress() const override { return peer_; }

 private:
  bool ReceiveRequests();
  // Moves queued messages into the socket's output and sends what the socket takes; false when
  // the connection failed.
  bool SendQueued();
  bool Backlogged() const;
  bool Holding() const { return std::chrono::steady_clock::now() < holdUntil_; }
  // The front of the queue; null when it is empty.
  SharedFrame PopFrame();
  size_t QueuedFrames();
  void Wake();

  uint32_t id_;
  std::string peer_;
  const std::atomic<bool>& stopFlag_;
  int stopEvent_;
  const ConsoleMessageHandler& handler_;
  FramedSocket socket_;
  std::mutex queueMutex_;
  std::deque<SharedFrame> queue_;
  size_t queuedBytes_ = 0;  // under queueMutex_
  std::atomic<bool> overflowed_{false};
  int wakeEvent_ = -1;
  std::atomic<bool> loggedIn_{false};
  bool closing_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::steady_clock::time_point holdUntil_{};
};

}  // namespace velmora::link
