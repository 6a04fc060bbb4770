#include "service/link/console/console_session.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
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

ConsoleSession::ConsoleSession(uint32_t id, int handle, std::string peer, const std::atomic<bool>& stopFlag,
                               int stopEvent, const ConsoleMessageHandler& handler)
    : id_(id),
      peer_(std::move(peer)),
      stopFlag_(stopFlag),
      stopEvent_(stopEvent),
      handler_(handler),
      deadline_(std::chrono::steady_clock::now() + kLoginDeadline) {
  socket_.Attach(handle);
  // Made here, before the session is listed, so that other threads can wake it at once.
  wakeEvent_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

ConsoleSession::~ConsoleSession() {
  if (wakeEvent_ >= 0) ::close(wakeEvent_);
}

bool ConsoleSession::Open() {
  if (wakeEvent_ < 0) {
    socket_.Close();
    return false;
  }
  return !socket_.IsClosed();
}

void ConsoleSession::Wake() {
  if (wakeEvent_ < 0) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeEvent_, &one, sizeof one);
}

void ConsoleSession::Push(const ProtocolMessage& message) {
  Push(std::make_shared<const std::vector<uint8_t>>(message.Serialise()));
}

void ConsoleSession::Push(SharedFrame frame) {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (overflowed_) return;
    if (queuedBytes_ + frame->size() > kSessionOutputCap) {
      // The console does not read what it is sent: it is dropped rather than buffered without
      // end. What waits is released at once; the session ends when its thread wakes.
      overflowed_ = true;
      queue_.clear();
      queuedBytes_ = 0;
    } else {
      queuedBytes_ += frame->size();
      queue_.push_back(std::move(frame));
    }
  }
  Wake();
}

SharedFrame ConsoleSession::PopFrame() {
  std::lock_guard<std::mutex> lock(queueMutex_);
  if (queue_.empty()) return nullptr;
  SharedFrame frame = std::move(queue_.front());
  queue_.pop_front();
  queuedBytes_ -= frame->size();
  return frame;
}

size_t ConsoleSession::QueuedFrames() {
  std::lock_guard<std::mutex> lock(queueMutex_);
  return queue_.size();
}

void ConsoleSession::CloseAfterReplies() {
  closing_ = true;
  deadline_ = std::max(std::chrono::steady_clock::now(), holdUntil_) + kClosingDeadline;
}

void ConsoleSession::HoldReplies(std::chrono::milliseconds delay) {
  holdUntil_ = std::chrono::steady_clock::now() + delay;
  if (closing_) deadline_ = std::max(deadline_, holdUntil_ + kClosingDeadline);
}

bool ConsoleSession::Backlogged() const { return socket_.PendingOutput() >= kHighWater; }

bool ConsoleSession::SendQueued() {
  if (Holding()) return true;
  for (;;) {
    while (!Backlogged()) {
      const SharedFrame frame = PopFrame();
      if (!frame) break;
      socket_.QueueFrame(*frame);
    }
    if (!socket_.Flush()) return false;
    // Stop when the socket takes no more for now, or when everything has gone.
    if (socket_.PendingOutput() > 0 || QueuedFrames() == 0) return true;
  }
}

bool ConsoleSession::ReceiveRequests() {
  std::vector<uint8_t> payload;
  while (!closing_ && !Holding() && !Backlogged() && socket_.ReceiveFrame(payload)) {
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
  using Clock = std::chrono::steady_clock;
  auto msUntil = [](Clock::time_point when) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
    return static_cast<int>(left.count() < 0 ? 0 : left.count() + 1);
  };
  for (;;) {
    if (stopFlag_) return false;
    if (overflowed_) {
      socket_.Close();
      return true;
    }
    const bool holding = Holding();
    if (!holding) {
      if ((closing_ || !loggedIn_) && Clock::now() >= deadline_) {
        socket_.Close();
        return true;
      }
      if (!closing_ && !Backlogged() && !ReceiveRequests()) return true;
      if (!SendQueued()) return true;
      if (closing_ && socket_.PendingOutput() == 0 && QueuedFrames() == 0) {
        socket_.Close();
        return true;
      }
    }

    short events = 0;
    if (!holding && !closing_ && !Backlogged()) events |= POLLIN;
    if (!holding && socket_.PendingOutput() > 0) events |= POLLOUT;
    pollfd fds[3] = {{socket_.Handle(), events, 0}, {wakeEvent_, POLLIN, 0}, {stopEvent_, POLLIN, 0}};
    int timeout = -1;
    if (holding) {
      timeout = msUntil(holdUntil_);
    } else if (closing_ || !loggedIn_) {
      timeout = msUntil(deadline_);
    }
    if (::poll(fds, 3, timeout) < 0 && errno != EINTR) {
      socket_.Close();
      return true;
    }
    if (fds[1].revents & POLLIN) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t n = ::read(wakeEvent_, &count, sizeof count);
    }
    if ((closing_ || holding) && (fds[0].revents & (POLLHUP | POLLERR))) {
      socket_.Close();
      return true;
    }
  }
}

}  // namespace velmora::link
