/*
 * Non-blocking IPv4 socket handling for the SMTP session: resolving a server, connecting within a
 * time-out, sending in pieces each with its own deadline, and reading one possibly multi-line
 * reply. Every wait goes through WaitFor, which gives up whenever stop::WaitForFd reports anything
 * but ready. fd_ is -1 while no socket is open, and each method checks it before use.
 */
#include "plugins/notification/smtp/smtp_transport.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/stop/stop_signal.h"

namespace velmora::smtp {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for `events` on `fd` until `deadline`; false on time-out, error or a stop of the process.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  // Rounded up, so 0.4 ms left still waits 1 ms instead of none.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return false;
  short revents = 0;
  if (stop::WaitForFd(fd, events, left, &revents) != stop::WaitResult::Ready) return false;
  // Hang-up or error count as ready, so the following call meets the failure and reports it.
  return (revents & (events | POLLHUP | POLLERR)) != 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A reply line "ddd-..." announces more lines; any other line ends the reply.
bool IsContinuationLine(std::string_view line) {
  return line.size() >= 4 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) && line[3] == '-';
}

}  // namespace

std::optional<in_addr> ResolveIPv4(const std::string& server) {
  in_addr address{};
  // A dotted IPv4 address is used as given, without a lookup.
  if (::inet_pton(AF_INET, server.c_str(), &address) == 1) return address;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(server.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  // Only the first result is used.
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  return address;
}

bool SmtpTransport::Connect(in_addr address, uint16_t port, std::chrono::milliseconds timeout) {
  Close();
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr = address;
  // A non-blocking connect normally gives EINPROGRESS; writability marks its end, and SO_ERROR
  // then tells whether it succeeded.
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
    int error = errno;
    if (error == EINPROGRESS) {
      // Stays ETIMEDOUT if the wait fails, so the socket is closed below.
      error = ETIMEDOUT;
      if (WaitFor(fd_, POLLOUT, Clock::now() + timeout)) {
        socklen_t length = sizeof error;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
      }
    }
    if (error != 0) {
      ::close(fd_);
      fd_ = -1;
      return false;
    }
  }
  return true;
}

void SmtpTransport::DropUnasked() {
  if (fd_ < 0) return;
  char buffer[kPieceSize];
  // Bounded, so that a server that floods cannot keep the caller here.
  for (size_t dropped = 0; dropped < kMaxReplyBytes;) {
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) return;
    dropped += static_cast<size_t>(n);
  }
}

bool SmtpTransport::Send(std::string_view data, std::chrono::milliseconds pieceTimeout,
                         const std::function<bool(size_t)>& afterPiece) {
  if (fd_ < 0) return false;
  size_t sent = 0;
  while (sent < data.size()) {
    const size_t pieceEnd = std::min(data.size(), sent + kPieceSize);
    // The deadline restarts for each kPieceSize piece, so each stall is bounded while a long
    // message may take longer overall.
    const auto deadline = Clock::now() + pieceTimeout;
    while (sent < pieceEnd) {
      const ssize_t n = ::send(fd_, data.data() + sent, pieceEnd - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        sent += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!WaitFor(fd_, POLLOUT, deadline)) return false;
      } else {
        return false;
      }
    }
    if (!afterPiece(sent)) return false;
  }
  return true;
}

SmtpTransport::ReplyStatus SmtpTransport::ReadReply(std::chrono::milliseconds timeout, std::string& text) {
  text.clear();
  if (fd_ < 0) return ReplyStatus::Broken;
  const auto deadline = Clock::now() + timeout;
  std::string received;
  size_t lineStart = 0;
  for (;;) {
    for (size_t lf; (lf = received.find('\n', lineStart)) != std::string::npos;) {
      const std::string_view line(received.data() + lineStart, lf - lineStart);
      lineStart = lf + 1;
      if (IsContinuationLine(line)) continue;
      // The final line: the reply ends before its CR LF; anything after it was not asked for.
      const size_t end = lf > 0 && received[lf - 1] == '\r' ? lf - 1 : lf;
      // text keeps every line of the reply, continuation lines included, cut to kMaxReplyText;
      // e.g. "250-a\r\n250 b\r\n" gives "250-a\r\n250 b".
      text = received.substr(0, std::min(end, kMaxReplyText));
      return ReplyStatus::Complete;
    }
    // A partial reply is kept in text, so the caller sees what arrived before a time-out or break.
    text = received.substr(0, std::min(received.size(), kMaxReplyText));
    if (received.size() > kMaxReplyBytes) return ReplyStatus::Broken;
    if (!WaitFor(fd_, POLLIN, deadline)) {
      // A wait that fails before the deadline came from a stop, error or hang-up, and counts as
      // broken.
      return Clock::now() >= deadline ? ReplyStatus::TimedOut : ReplyStatus::Broken;
    }
    char buffer[kPieceSize];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    // EAGAIN after a ready wait loops back to wait again.
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return ReplyStatus::Broken;
    received.append(buffer, static_cast<size_t>(n));
  }
}

void SmtpTransport::Close() {
  if (fd_ < 0) return;
  ::shutdown(fd_, SHUT_RDWR);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace velmora::smtp
