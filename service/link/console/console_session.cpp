#include "service/link/console/console_session.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

namespace velmora::link {

namespace {

// Messages are moved from the queue into the socket's output only while less than this waits
// there; requests are read only while less than this waits.
constexpr size_t kHighWater = 256 * 1024;
// How long a closing session waits for its last answers to leave.
constexpr std::chrono::seconds kClosingDeadline{5};

}  // namespace

ConsoleSession::ConsoleSession(uint32_t id, int handle, const std::atomic<bool>& stopFlag,
                               int stopEvent, const ConsoleMessageHandler& handler)
    : id_(id),
      stopFlag_(stopFlag),
      stopEvent_(stopEvent),
      handler_(handler),
      deadline_(std::chrono::steady_clock::now() + kLoginDeadline) {
  socket_.Attach(handle);
}

ConsoleSession::~ConsoleSession() {
  if (wakeEvent_ >= 0) ::close(wakeEvent_);
}

bool ConsoleSession::Open() {
  wakeEvent_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeEvent_ < 0) {
    socket_.Close();
    return false;
  }
  return !socket_.IsClosed();
}

void ConsoleSession::Push(ProtocolMessage message) {
  queue_.Push(std::move(message));
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeEvent_, &one, sizeof one);
}

void ConsoleSession::CloseAfterReplies() {
  closing_ = true;
  deadline_ = std::chrono::steady_clock::now() + kClosingDeadline;
}

bool ConsoleSession::Backlogged() const { return socket_.PendingOutput() >= kHighWater; }

bool ConsoleSession::SendQueued() {
  for (;;) {
    while (!Backlogged()) {
      ProtocolMessage message;
      if (queue_.Pop(message)) break;  // empty
      socket_.QueueFrame(message.Serialise());
    }
    if (!socket_.Flush()) return false;
    // Stop when the socket takes no more for now, or when everything has gone.
    if (socket_.PendingOutput() > 0 || queue_.Size() == 0) return true;
  }
}

bool ConsoleSession::ReceiveRequests() {
  std::vector<uint8_t> payload;
  while (!closing_ && !Backlogged() && socket_.ReceiveFrame(payload)) {
    ProtocolMessage message;
    if (!message.Read(payload)) {  // the message disagrees with its frame
      socket_.Close();
      return false;
    }
    try {
      handler_(*this, message);
    } catch (const std::exception&) {
      // A request that could not be carried out is answered by silence.
    }
    if (!SendQueued()) return false;
  }
  return !socket_.IsClosed();
}

bool ConsoleSession::Run() {
  for (;;) {
    if (stopFlag_) return false;
    if ((closing_ || !loggedIn_) && std::chrono::steady_clock::now() >= deadline_) {
      socket_.Close();
      return true;
    }
    if (!closing_ && !Backlogged() && !ReceiveRequests()) return true;
    if (!SendQueued()) return true;
    if (closing_ && socket_.PendingOutput() == 0 && queue_.Size() == 0) {
      socket_.Close();
      return true;
    }

    short events = 0;
    if (!closing_ && !Backlogged()) events |= POLLIN;
    if (socket_.PendingOutput() > 0) events |= POLLOUT;
    pollfd fds[3] = {{socket_.Handle(), events, 0}, {wakeEvent_, POLLIN, 0}, {stopEvent_, POLLIN, 0}};
    int timeout = -1;
    if (closing_ || !loggedIn_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline_ - std::chrono::steady_clock::now());
      timeout = static_cast<int>(left.count() < 0 ? 0 : left.count() + 1);
    }
    if (::poll(fds, 3, timeout) < 0 && errno != EINTR) {
      socket_.Close();
      return true;
    }
    if (fds[1].revents & POLLIN) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t n = ::read(wakeEvent_, &count, sizeof count);
    }
    if (closing_ && (fds[0].revents & (POLLHUP | POLLERR))) {
      socket_.Close();
      return true;
    }
  }
}

}  // namespace velmora::link
