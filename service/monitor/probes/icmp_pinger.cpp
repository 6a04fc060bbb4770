#include "service/monitor/probes/icmp_pinger.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <span>

#include "service/monitor/probes/icmp_echo.h"
#include "service/monitor/probes/probe_socket.h"

namespace velmora::probes {

namespace {

constexpr size_t kReceiveSize = 324;

// An ICMP socket: a datagram ("ping") socket when this process may have one, else a raw one.
OwnedSocket OpenIcmpSocket(bool& datagram) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
  datagram = fd >= 0;
  if (fd < 0) fd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
  return OwnedSocket(fd);
}

uint32_t TickCountMs() {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

// The identifier the kernel put into the requests of a datagram socket: its bound "port".
std::optional<uint16_t> DatagramIdentifier(int fd) {
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return std::nullopt;
  return bound.sin_port;  // as it stands in the message, in network order
}

}  // namespace

bool IcmpPinger::Ping(const std::string& host, uint8_t ttl, uint8_t timeoutSeconds) {
  const Deadline deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  bool datagram = false;
  OwnedSocket socket = OpenIcmpSocket(datagram);
  if (!socket.ok()) return false;
  const std::optional<in_addr> target = ResolveIpv4(host, deadline);
  if (!target) return false;
  const int ttlValue = ttl;
  if (::setsockopt(socket.get(), IPPROTO_IP, IP_TTL, &ttlValue, sizeof ttlValue) != 0) return false;

  const EchoIds sent{static_cast<uint16_t>(::getpid() & 0xFFFF), static_cast<uint16_t>(counter_++ & 0xFFFF)};
  const auto request = BuildEchoRequest(sent.identifier, sent.sequence, TickCountMs());
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr = *target;
  if (::sendto(socket.get(), request.data(), request.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
               sizeof to) != static_cast<ssize_t>(request.size())) {
    return false;
  }
  EchoIds expected = sent;
  if (datagram) {
    const auto identifier = DatagramIdentifier(socket.get());
    if (!identifier) return false;
    expected.identifier = *identifier;
  }

  std::array<uint8_t, kReceiveSize> buffer{};
  while (WaitReady(socket.get(), POLLIN, deadline)) {
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t received = ::recvfrom(socket.get(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (received <= 0) continue;
    if (from.sin_addr.s_addr != target->s_addr) continue;
    std::span<const uint8_t> message(buffer.data(), static_cast<size_t>(received));
    if (!datagram) message = IcmpOfIpv4(message);
    if (ReadEchoReply(message) == expected) return true;
  }
  return false;
}

}  // namespace velmora::probes
