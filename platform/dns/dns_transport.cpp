/*
 * Carries one DNS message over UDP: ExchangeUdp opens a nonblocking socket connected to the
 * server, sends the query, sends it again each kResendInterval and waits with stop::WaitForFd
 * until the earlier of the deadline and the next resend, keeping only datagrams that IsReplyTo
 * accepts. SocketFailure maps errno values to status codes, and Server::ToString formats the
 * server for the texts.
 */
#include "platform/dns/dns_transport.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/posix/owned_descriptor.h"
#include "platform/stop/stop_signal.h"

namespace velmora::dns {

namespace {

using Clock = std::chrono::steady_clock;

// The largest UDP payload, so no reply is cut short by the buffer.
constexpr size_t kMaxUdpReply = 65535;

// The default text carries the system's error message; a refused connection gets its own text.
Status SocketFailure(int error, const Server& server) {
  std::string text = "no exchange with " + server.ToString() + ": " + std::strerror(error);
  switch (error) {
    case ECONNREFUSED:
      return {kConnectionRefused, "no DNS server answers at " + server.ToString()};
    case ENETUNREACH:
    case EHOSTUNREACH:
      return {kNetworkUnreachable, std::move(text)};
    default:
      return {kSocketError, std::move(text)};
  }
}

bool IsReplyTo(std::span<const uint8_t> reply, std::span<const uint8_t> query) {
  // 12 bytes is the DNS header; bytes 0 and 1 are the id, and the top bit of byte 2 marks a reply.
  return reply.size() >= 12 && reply[0] == query[0] && reply[1] == query[1] && (reply[2] & 0x80) != 0;
}

}  // namespace

std::string Server::ToString() const {
  in_addr in{};
  // The address is already in network order, so it is copied as is, while the port below goes
  // through htons.
  in.s_addr = address;
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &in, text, sizeof text);
  return port == kDnsPort ? std::string(text) : std::string(text) + ":" + std::to_string(port);
}

Status ExchangeUdp(const Server& server, std::span<const uint8_t> query, Clock::time_point deadline,
                   std::vector<uint8_t>& reply) {
  // Fewer than 2 bytes hold no id for IsReplyTo to compare.
  if (query.size() < 2) return {kBadPacket, "no message to send"};
  const posix::OwnedDescriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.Get() < 0) return SocketFailure(errno, server);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = server.address;
  to.sin_port = htons(server.port);
  // A connected UDP socket takes datagrams only from the server, and a refused port or missing
  // route surfaces as an errno.
  if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
    return SocketFailure(errno, server);
  }
  std::vector<uint8_t> buffer(kMaxUdpReply);
  // Set to now so the first pass sends at once.
  auto nextSend = Clock::now();
  for (;;) {
    const auto now = Clock::now();
    if (now >= deadline) return {kTimeout, "no answer from " + server.ToString() + " in time"};
    if (now >= nextSend) {
      // EINTR or EAGAIN on send is not fatal; the next resend tries again after the interval.
      if (::send(socket.Get(), query.data(), query.size(), MSG_NOSIGNAL) < 0 && errno != EINTR && errno != EAGAIN) {
        return SocketFailure(errno, server);
      }
      nextSend = now + kResendInterval;
    }
    const auto wake = std::min(deadline, nextSend);
    // Rounded up, so 1.2 ms left waits 2 ms instead of waking early and looping without waiting.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now());
    const stop::WaitResult ready =
        stop::WaitForFd(socket.Get(), POLLIN, std::max(left, std::chrono::milliseconds(0)));
    if (ready == stop::WaitResult::Stopped) {
      return {kCancelled, "no answer from " + server.ToString() + ": the service is stopping"};
    }
    if (ready == stop::WaitResult::Failed) return SocketFailure(errno, server);
    // A timeout loops back so the deadline check or a resend runs.
    if (ready == stop::WaitResult::TimedOut) continue;
    const ssize_t n = ::recv(socket.Get(), buffer.data(), buffer.size(), 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return SocketFailure(errno, server);
    }
    const std::span<const uint8_t> received(buffer.data(), static_cast<size_t>(n));
    // Datagrams with another id or without the reply bit are dropped and the wait goes on.
    if (!IsReplyTo(received, query)) continue;  // a stray or forged datagram
    reply.assign(received.begin(), received.end());
    return {};
  }
}

}  // namespace velmora::dns
