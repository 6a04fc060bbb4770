#pragma once
// One console connection, served by a thread of its own once its login has arrived. The thread
// first hands the login to the handler (the password is checked there, on this thread), then
// sleeps in poll() until the console sends something, another thread queues a message for it, or
// the server stops; it never polls on a timer.
//
// The requests that have arrived are handled together, up to kRequestsPerBatch at a time: the
// changes they make wait in memory and are written once for all of them (with whatever other
// consoles' changes wait then); only then do the answers leave, in the order of the requests.
// The answer to a change that could not be written never leaves.
//
// Messages for the console are queued as encoded frames that may be shared with other sessions
// (a notification to every console is encoded once); the thread sends what the socket takes,
// several frames per send, and never blocks on a slow console. Pushes only wake the thread when
// it is not already due to run, so a burst of notifications is sent in one turn. While more than
// kReadPauseBytes wait to go out, no further request is read, so a console that sends but does
// not read cannot make the service queue without bound. A console that stops reading while
// others make messages for every console is closed once more than kSessionOutputCap bytes wait
// unread besides the largest one: a single answer of any allowed size still reaches a console
// that reads.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/service/wake_event.h"
#include "protocol/wire/framed_socket.h"
#include "service/engine/log/service_log.h"
#include "service/link/console/console_connection.h"
#include "service/server/server_session.h"

namespace velmora::link {

// The most bytes that may wait unread for one session besides its largest waiting message; a
// session past it is closed.
inline constexpr size_t kSessionOutputCap = 8 * 1024 * 1024;
// While this much waits to go out, the session reads no further request.
inline constexpr size_t kReadPauseBytes = 256 * 1024;
// Requests handled together at most, their changes written once before their answers leave.
inline constexpr size_t kRequestsPerBatch = 256;

// An encoded frame, shared by every session it goes to.
using SharedFrame = std::shared_ptr<const std::vector<uint8_t>>;

class ConsoleSession : public server::ServerSession, public ConsoleConnection {
 public:
  struct Context {
    const std::atomic<bool>& stopFlag;  // the server's
    int stopEvent;                      // the server's
    const ConsoleMessageHandler& handler;
    engine::ServiceLog& log;
    std::function<void()> leftLogin;    // called once the login has been answered
  };

  // Adopts the connection; `login` is the message that opened it.
  ConsoleSession(uint32_t id, std::unique_ptr<wire::FramedSocket> socket, std::string peer, wire::ProtocolMessage login,
                 Context context);

  void Run() override;
  bool InHandshake() const override { return !loginDone_.load(); }

  // Queues a message from any thread and wakes the session.
  void Push(const wire::ProtocolMessage& message);
  void Push(SharedFrame frame);

  // ConsoleConnection
  uint32_t SessionId() const override { return Id(); }
  // Read by other threads: notifications go only to sessions that have logged in.
  bool LoggedIn() const override { return loggedIn_.load(); }
  void SetLoggedIn(bool loggedIn) override;
  void Reply(wire::ProtocolMessage message) override;
  void ReplyOnceSaved(wire::ProtocolMessage message, engine::ChangeTicket change) override;
  void CloseAfterReplies() override;
  std::string PeerAddress() const override { return Peer(); }

 private:
  // The session loop; Run closes the connection when it returns.
  void Serve();
  void Handle(const wire::ProtocolMessage& message);
  // Reads and handles requests while the output is not backed up; false when the connection
  // ended.
  bool ReceiveRequests();
  // Sends what the socket takes of the queued frames; false when the connection failed.
  bool SendQueued();
  size_t Unread();
  bool Backlogged();
  void Wake();
  // Keeps an answer back until the changes of the requests handled with it are written.
  void Hold(const wire::ProtocolMessage& message, engine::ChangeTicket change);
  // Writes the changes the held answers wait for, once, then queues the answers in order; a change
  // that was taken back is answered with MSG_CHANGE_NOT_SAVED in its answer's place.
  void ReleaseHeld();

  std::unique_ptr<wire::FramedSocket> socket_;
  std::optional<wire::ProtocolMessage> login_;
  Context context_;
  // Made with the session, before it is listed, so that other threads can wake it at once.
  service::WakeEvent wake_;
  std::atomic<bool> wakePending_{false};

  // Pushed by any thread; taken from the front by the session's thread only, so the frames it
  // sends stay in place while it sends them without the lock.
  std::mutex queueMutex_;
  std::deque<SharedFrame> queue_;
  size_t frontSent_ = 0;  // bytes of the front frame the socket has taken
  size_t unread_ = 0;     // bytes queued that the socket has not taken
  // The largest frame queued since the queue was last empty: the one answer of any size that
  // does not count toward the cap (frames leave in order, so it is never less than the largest
  // still waiting).
  size_t largest_ = 0;
  size_t unreadAtOverflow_ = 0;
  std::atomic<bool> overflowed_{false};

  // The answers held back while requests are handled together; the session's thread only (every
  // answer is given there).
  struct HeldAnswer {
    SharedFrame frame;
    uint16_t request;  // the code of the request it answers
    engine::ChangeTicket change;
  };
  std::vector<HeldAnswer> held_;
  size_t heldBytes_ = 0;

  std::atomic<bool> loggedIn_{false};
  std::atomic<bool> loginDone_{false};
  bool closing_ = false;
  std::chrono::steady_clock::time_point closingDeadline_{};
};

}  // namespace velmora::link
