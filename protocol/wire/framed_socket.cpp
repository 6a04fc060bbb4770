/*
 * Implements FramedSocket over POSIX non-blocking IPv4 sockets. Create resolves the host and makes
 * the socket; Connect, ConnectFrom and Listen build on it, and Attach adopts a handle that Accept
 * returned. Received bytes go into the FrameAssembler in_ through Reserve and Commit and come back
 * out as frames from Next. Frames to send are appended to out_, with outSent_ counting the bytes
 * already sent, and Flush or SendFrame pushes them out. An error that ends the connection goes
 * through CloseFor, which records the Ending and the error number before Close frees both buffers.
 */
#include "protocol/wire/framed_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace velmora::wire {

namespace {

// The most bytes one recv asks for.
constexpr size_t kReceiveChunk = 64 * 1024;
// The most pieces handed to one send.
constexpr size_t kMaxSendPieces = 64;

// The IPv4 address of a host text: every local address for "", a dotted address as it is,
// otherwise the first IPv4 address the resolver gives.
bool ResolveIpv4(std::string_view host, in_addr& out) {
  // An empty host binds or connects to INADDR_ANY.
  if (host.empty()) {
    out.s_addr = htonl(INADDR_ANY);
    return true;
  }
  const std::string text(host);
  if (::inet_pton(AF_INET, text.c_str(), &out) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // Only IPv4 stream addresses are asked for. A lookup error or an empty result list gives false.
  if (::getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  out = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  return true;
}

void NoDelay(int fd) {
  // Whole frames are written at once; small answers must not wait for the peer's delayed ACK.
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

FramedSocket::~FramedSocket() { Close(); }

// A fresh socket clears ending_ and lastError_ here, which is how Create starts from kNone.
// SOCK_NONBLOCK makes every later call return at once, so all waiting goes through WaitFor.
bool FramedSocket::MakeSocket() {
  Close();
  ending_ = Ending::kNone;
  lastError_ = 0;
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  return fd_ >= 0;
}

bool FramedSocket::Create(uint16_t port, std::string_view host) {
  Close();
  in_addr address{};
  // The name is resolved before a socket exists, so a host that does not resolve leaves the object
  // closed.
  if (!ResolveIpv4(host, address)) return false;
  if (!MakeSocket()) return false;
  endpoint_ = sockaddr_in{};
  endpoint_.sin_family = AF_INET;
  endpoint_.sin_port = htons(port);
  endpoint_.sin_addr = address;
  return true;
}

// Polls for the remaining time until the deadline. The extra millisecond makes up for the
// truncating cast: with 2.7 ms left, the poll waits 3 ms, not 2 ms, so it does not wake just short
// of the deadline and loop. EINTR and early timeouts recompute the remaining time, and any other
// poll error gives false.
bool FramedSocket::WaitFor(short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) return false;
    pollfd p{fd_, events, 0};
    const int n = ::poll(&p, 1, static_cast<int>(left.count()) + 1);
    if (n > 0) return true;
    if (n == 0) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      continue;
    }
    if (errno != EINTR) return false;
  }
}

bool FramedSocket::ConnectTo(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // On a non-blocking socket connect normally reports EINPROGRESS; an immediate success skips the
  // wait.
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&endpoint_), sizeof endpoint_) != 0) {
    if (errno != EINPROGRESS && errno != EINTR) {
      Close();
      return false;
    }
    int error = 0;
    socklen_t length = sizeof error;
    // Becoming writable only means the attempt finished; SO_ERROR says whether it succeeded. A
    // failure or a passed deadline closes the socket.
    if (!WaitFor(POLLOUT, deadline) ||
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      Close();
      return false;
    }
  }
  NoDelay(fd_);
  return true;
}

bool FramedSocket::Connect(uint16_t port, std::string_view host, std::chrono::milliseconds timeout) {
  return Create(port, host) && ConnectTo(timeout);
}

bool FramedSocket::ConnectFrom(std::string_view localAddress, uint16_t port, std::string_view host,
                               std::chrono::milliseconds timeout) {
  if (!Create(port, host)) return false;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  // localAddress must be a dotted IPv4 address. Its port stays 0, so the system picks the local
  // port, and the bind must come before the connect.
  if (::inet_pton(AF_INET, std::string(localAddress).c_str(), &local.sin_addr) != 1 ||
      ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    Close();
    return false;
  }
  return ConnectTo(timeout);
}

bool FramedSocket::Listen(uint16_t port, std::string_view host, int backlog) {
  if (!Create(port, host)) return false;
  int on = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&endpoint_), sizeof endpoint_) != 0 ||
      ::listen(fd_, backlog) != 0) {
    Close();
    return false;
  }
  return true;
}

int FramedSocket::Accept(sockaddr_in* peer) {
  if (fd_ < 0) return -1;
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // The flags make the new handle non-blocking and close-on-exec from the start. With nothing
  // pending, accept4 fails and -1 is returned.
  const int handle = ::accept4(fd_, reinterpret_cast<sockaddr*>(&address), &length,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (handle >= 0 && peer) *peer = address;
  return handle;
}

void FramedSocket::Attach(int handle) {
  Close();
  ending_ = Ending::kNone;
  lastError_ = 0;
  fd_ = handle;
  if (fd_ < 0) return;
  const int flags = ::fcntl(fd_, F_GETFL);
  // The handle is set non-blocking here because it may have been made elsewhere without that flag;
  // a negative handle leaves the object closed.
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  NoDelay(fd_);
}

void FramedSocket::Close() {
  if (fd_ >= 0) {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    fd_ = -1;
  }
  // Swapping with an empty vector gives back out_'s memory, which clear() would keep; ending_ is
  // left as it was.
  in_.Reset();
  std::vector<uint8_t>().swap(out_);
  outSent_ = 0;
}

void FramedSocket::CloseFor(Ending ending, int error) {
  // The reason is recorded before Close, because Close does not touch it.
  ending_ = ending;
  lastError_ = error;
  Close();
}

uint16_t FramedSocket::LocalPort() const {
  if (fd_ < 0) return 0;
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

bool FramedSocket::ReceiveFrame(std::vector<uint8_t>& payload) {
  if (fd_ < 0) return false;
  for (;;) {
    // Frames already buffered are handed out before any recv, so one read that brought several
    // frames answers several calls.
    const auto result = in_.Next(payload);
    if (result == FrameAssembler::Result::kFrame) return true;
    if (result == FrameAssembler::Result::kBroken) {
      CloseFor(Ending::kBrokenFrame);
      return false;
    }
    // No more at a time than the largest frame allowed, so that a peer limited to small frames
    // costs no more than that.
    const auto room = in_.Reserve(std::min(kReceiveChunk, kFrameHeaderSize + in_.MaxPayload()));
    const ssize_t n = ::recv(fd_, room.data(), room.size(), 0);
    // errno is saved before Commit, because later calls may change it.
    const int error = n < 0 ? errno : 0;
    // Commit runs on every path, also after a failure, so that the reservation is given back with
    // 0 bytes kept.
    in_.Commit(n > 0 ? static_cast<size_t>(n) : 0);
    if (n > 0) continue;
    if (error == EINTR) continue;
    // Nothing more to read now: false, with the socket left open for a later call.
    if (error == EAGAIN || error == EWOULDBLOCK) return false;
    // recv returning 0 is the peer's orderly close; any other error is kFailed with its number.
    CloseFor(n == 0 ? Ending::kPeerClosed : Ending::kFailed, error);
    return false;
  }
}

bool FramedSocket::ReceiveFrame(std::vector<uint8_t>& payload, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (ReceiveFrame(payload)) return true;
    // A frame that arrives in pieces keeps the loop waiting until the frame is whole, the deadline
    // passes or the socket closes.
    if (fd_ < 0 || !WaitFor(POLLIN, deadline)) return false;
  }
}

bool FramedSocket::QueueFrame(std::span<const uint8_t> payload) {
  if (fd_ < 0 || payload.empty() || payload.size() > kMaxFramePayload) return false;
  // Bytes that were already sent are dropped before appending, so the queue does not grow across
  // many flushes.
  DropTakenBytes(out_, outSent_);
  AppendFrame(payload, out_);
  return true;
}

bool FramedSocket::Flush() {
  if (fd_ < 0) return false;
  while (outSent_ < out_.size()) {
    const ssize_t n = ::send(fd_, out_.data() + outSent_, out_.size() - outSent_, MSG_NOSIGNAL);
    if (n > 0) {
      outSent_ += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // A send that returns 0 is treated as a broken pipe.
    CloseFor(Ending::kFailed, n < 0 ? errno : EPIPE);
    return false;
  }
  // After a partial send, outSent_ keeps its place, and PendingOutput reports what is left for the
  // next Flush.
  DropTakenBytes(out_, outSent_);
  return true;
}

std::optional<size_t> FramedSocket::SendPieces(std::span<const std::span<const uint8_t>> pieces) {
  if (fd_ < 0) return std::nullopt;
  iovec vectors[kMaxSendPieces];
  size_t count = 0;
  for (const auto& piece : pieces) {
    // Pieces beyond 64 non-empty ones are left out of this call; the returned count covers only
    // the bytes taken, and the caller sends the rest later.
    if (count == kMaxSendPieces) break;
    if (piece.empty()) continue;
    vectors[count++] = iovec{const_cast<uint8_t*>(piece.data()), piece.size()};
  }
  if (count == 0) return 0;
  msghdr message{};
  message.msg_iov = vectors;
  message.msg_iovlen = count;
  for (;;) {
    const ssize_t n = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
    // The count may be less than the pieces' total; the socket took only what fit.
    if (n >= 0) return static_cast<size_t>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    CloseFor(Ending::kFailed, errno);
    return std::nullopt;
  }
}

bool FramedSocket::SendFrame(std::span<const uint8_t> payload, std::chrono::milliseconds timeout) {
  if (!QueueFrame(payload)) return false;
  // The deadline starts after queuing and covers every Flush and wait until out_ is empty.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (!Flush()) return false;
    if (PendingOutput() == 0) return true;
    if (!WaitFor(POLLOUT, deadline)) {
      // A passed deadline closes the socket with ETIMEDOUT, even though part of the frame may
      // already have been sent.
      CloseFor(Ending::kFailed, ETIMEDOUT);
      return false;
    }
  }
}

}  // namespace velmora::wire
