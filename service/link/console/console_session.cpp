#include "service/link/console/console_session.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>

#include "protocol/wire/change_not_saved.h"
#include "protocol/wire/console_login.h"
#include "protocol/wire/link_frame.h"
#include "service/server/poll_timeout.h"

namespace velmora::link {

namespace {

using Clock = std::chrono::steady_clock;

// How long a closing session waits for its last answers to leave.
constexpr std::chrono::seconds kClosingDeadline{5};
// Frames handed to the socket in one send.
constexpr size_t kFramesPerSend = 64;
constexpr size_t kBytesPerMiB = 1024 * 1024;

}  // namespace

ConsoleSession::ConsoleSession(uint32_t id, std::unique_ptr<wire::FramedSocket> socket, std::string peer,
                               wire::ProtocolMessage login, Context context)
    : server::ServerSession(id, std::move(peer)),
      socket_(std::move(socket)),
      login_(std::move(login)),
      context_(std::move(context)) {}

void ConsoleSession::Wake() {
  // One wake-up per turn of the session thread, however many messages arrive meanwhile.
  if (!wakePending_.exchange(true)) wake_.Signal();
}

void ConsoleSession::Push(const wire::ProtocolMessage& message) {
  Push(std::make_shared<const std::vector<uint8_t>>(message.Frame()));
}

void ConsoleSession::Push(SharedFrame frame) {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (overflowed_) return;
    NoteBuffer(frame->size());
    unread_ += frame->size();
    largest_ = std::max(largest_, frame->size());
    queue_.push_back(std::move(frame));
    // The largest frame may be partly sent already: then less than it waits besides it.
    if (unread_ > largest_ && unread_ - largest_ > kSessionOutputCap) {
      // The console does not read what it is sent: it is dropped rather than buffered without
      // end; the session ends when its thread wakes.
      overflowed_ = true;
      unreadAtOverflow_ = unread_;
    }
  }
  Wake();
}

size_t ConsoleSession::Unread() {
  std::lock_guard<std::mutex> lock(queueMutex_);
  return unread_;
}

bool ConsoleSession::Backlogged() { return socket_->PendingOutput() + Unread() + heldBytes_ >= kReadPauseBytes; }

void ConsoleSession::Reply(wire::ProtocolMessage message) {
  // Behind an answer that waits for its change every answer waits, so that answers keep the
  // order of their requests.
  if (held_.empty()) {
    Push(message);
  } else {
    Hold(message, {});
  }
}

void ConsoleSession::ReplyOnceSaved(wire::ProtocolMessage message, engine::ChangeTicket change) {
  Hold(message, std::move(change));
}

void ConsoleSession::Hold(const wire::ProtocolMessage& message, engine::ChangeTicket change) {
  auto frame = std::make_shared<const std::vector<uint8_t>>(message.Frame());
  heldBytes_ += frame->size();
  held_.push_back(HeldAnswer{std::move(frame), message.Code(), std::move(change)});
}

void ConsoleSession::ReleaseHeld() {
  std::vector<HeldAnswer> held = std::move(held_);
  held_.clear();
  heldBytes_ = 0;
  // The first change still waiting writes every list that holds waiting changes, once; the
  // changes after it are settled by then. A change taken back is answered with why.
  for (HeldAnswer& answer : held) {
    if (answer.change.Save()) {
      Push(std::move(answer.frame));
    } else {
      Push(wire::ChangeNotSavedAnswer(answer.request, answer.change.FailureReason()));
    }
  }
}

void ConsoleSession::SetLoggedIn(bool loggedIn) {
  loggedIn_ = loggedIn;
  // A console that has logged in may send frames of any allowed size; before, only a login.
  socket_->SetMaxPayload(loggedIn ? wire::kMaxFramePayload : wire::kMaxLoginPayload);
}

void ConsoleSession::CloseAfterReplies() {
  if (closing_) return;
  closing_ = true;
  closingDeadline_ = Clock::now() + kClosingDeadline;
}

void ConsoleSession::Handle(const wire::ProtocolMessage& message) {
  try {
    context_.handler(*this, message);
  } catch (const std::exception& e) {
    // The protocol has no error answer; the request goes unanswered, and the log says why.
    context_.log.Write("Console request " + std::to_string(message.Code()) + " from " + Peer() +
                       " could not be carried out: " + e.what());
  }
}

bool ConsoleSession::SendQueued() {
  // What the handshake left in the socket goes first.
  if (!socket_->Flush()) return false;
  if (socket_->PendingOutput() > 0) return true;
  std::array<std::span<const uint8_t>, kFramesPerSend> pieces;
  for (;;) {
    size_t count = 0;
    size_t offered = 0;
    {
      std::lock_guard<std::mutex> lock(queueMutex_);
      for (const SharedFrame& frame : queue_) {
        if (count == kFramesPerSend) break;
        pieces[count] = std::span<const uint8_t>(*frame).subspan(count == 0 ? frontSent_ : 0);
        offered += pieces[count].size();
        ++count;
      }
    }
    if (count == 0) return true;
    const std::optional<size_t> taken = socket_->SendPieces(std::span(pieces.data(), count));
    if (!taken) return false;
    {
      std::lock_guard<std::mutex> lock(queueMutex_);
      size_t left = *taken;
      unread_ -= left;
      while (left > 0) {
        const size_t rest = queue_.front()->size() - frontSent_;
        if (left < rest) {
          frontSent_ += left;
          break;
        }
        left -= rest;
        frontSent_ = 0;
        queue_.pop_front();
      }
      if (queue_.empty()) largest_ = 0;
    }
    if (*taken < offered) return true;  // the socket is full for now
  }
}

bool ConsoleSession::ReceiveRequests() {
  std::vector<uint8_t> payload;
  for (;;) {
    size_t handled = 0;
    bool broken = false;
    while (handled < kRequestsPerBatch && !closing_ && !Backlogged() && socket_->ReceiveFrame(payload)) {
      NoteBuffer(payload.size());
      wire::ProtocolMessage message;
      if (!message.Read(payload)) {  // the message disagrees with its frame
        socket_->Close();
        broken = true;
        break;
      }
      Handle(message);
      ++handled;
    }
    // The changes made are settled whatever became of the connection.
    ReleaseHeld();
    if (broken || !SendQueued()) return false;
    if (handled < kRequestsPerBatch) return !socket_->IsClosed();
  }
}

void ConsoleSession::Run() {
  Serve();
  socket_->Close();
  std::lock_guard<std::mutex> lock(queueMutex_);
  queue_.clear();  // what was not sent goes, and its memory with it
  unread_ = 0;
  largest_ = 0;
}

void ConsoleSession::Serve() {
  if (!wake_.IsValid()) {
    loginDone_ = true;
    context_.leftLogin();
    return;
  }
  Handle(*login_);
  login_.reset();
  loginDone_ = true;
  context_.leftLogin();
  // A connection is opened only to log in: one that did not ends once its answer has left.
  if (!loggedIn_) CloseAfterReplies();

  for (;;) {
    if (context_.stopFlag) return;
    if (overflowed_) {
      context_.log.Write("Console session from " + Peer() + " closed: it did not read its answers (" +
                         std::to_string(unreadAtOverflow_ / kBytesPerMiB) + " MiB waited unread, more than " +
                         std::to_string(kSessionOutputCap / kBytesPerMiB) + " MiB besides the largest answer)");
      return;
    }
    if (closing_ && Clock::now() >= closingDeadline_) return;
    if (!closing_ && !Backlogged() && !ReceiveRequests()) return;
    if (!SendQueued()) return;
    const bool sending = socket_->PendingOutput() > 0 || Unread() > 0;
    if (closing_ && !sending) return;

    short events = 0;
    if (!closing_ && !Backlogged()) events |= POLLIN;
    if (sending) events |= POLLOUT;
    pollfd fds[3] = {{socket_->Handle(), events, 0}, {wake_.Handle(), POLLIN, 0}, {context_.stopEvent, POLLIN, 0}};
    if (::poll(fds, 3, closing_ ? server::PollTimeoutUntil(closingDeadline_) : -1) < 0 && errno != EINTR) return;
    if (fds[1].revents & POLLIN) {
      // The event is emptied first and the flag cleared after, both before the queue is looked
      // at again: a push before the clear is sent in the coming turn, one after it signals anew.
      wake_.Drain();
      wakePending_ = false;
    }
    if (closing_ && (fds[0].revents & (POLLHUP | POLLERR))) return;
  }
}

}  // namespace velmora::link
