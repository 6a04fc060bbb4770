/*
 * Sends one echo request and waits for its reply, under a deadline taken on entry that covers both
 * the lookup and the wait. The steps run in order: open the socket, resolve the host, set the TTL,
 * send the request, and, on a datagram socket only, read the identifier the kernel chose. It then
 * loops on WaitReady and recvfrom. Replies from other addresses, and messages whose identifier and
 * sequence differ from the expected ones, are skipped until the deadline passes.
 */
#include "service/monitor/probes/icmp_pinger.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <span>

#include "platform/posix/owned_descriptor.h"
#include "service/monitor/probes/icmp_echo.h"
#include "service/monitor/probes/probe_socket.h"

namespace velmora::probes {

namespace {

// recvfrom cuts any longer datagram to this size.
constexpr size_t kReceiveSize = 324;

// Its low 16 bits are the sequence of the next request, whichever thread sends it.
std::atomic<uint32_t> counter{0};

// An ICMP socket: a datagram ("ping") socket when this process may have one, else a raw one.
posix::OwnedDescriptor OpenIcmpSocket(bool& datagram) {
  // The datagram socket is tried first; the raw one is the fallback.
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
  // This flag tells Ping whether to strip an IP header and where the expected identifier comes
  // from.
  datagram = fd >= 0;
  if (fd < 0) fd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
  return posix::OwnedDescriptor(fd);
}

// Steady-clock milliseconds cut to 32 bits, so the value wraps. It only fills the request's time
// stamp and is never read back.
uint32_t TickCountMs() {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

// The identifier the kernel put into the requests of a datagram socket: its bound "port".
std::optional<uint16_t> DatagramIdentifier(int fd) {
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return std::nullopt;
  // No ntohs is applied: the value is compared as raw bytes with Get16 of the reply.
  return bound.sin_port;  // as it stands in the message, in network order
}

}  // namespace

ProbeResult IcmpPinger::Ping(const std::string& host, uint8_t ttl, uint8_t timeoutSeconds) {
  const Deadline deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  bool datagram = false;
  posix::OwnedDescriptor socket = OpenIcmpSocket(datagram);
  // Both socket calls failed, so errno is the raw attempt's.
  if (!socket.IsValid()) return ProbeResult::CouldNotRun("no ICMP socket", errno);
  const ResolvedTarget target = ResolveIpv4(host, deadline);
  if (!target.address) return target.failure;
  const int ttlValue = ttl;
  if (::setsockopt(socket.Get(), IPPROTO_IP, IP_TTL, &ttlValue, sizeof ttlValue) != 0) {
    return ProbeResult::CouldNotRun("cannot set the time-to-live", errno);
  }

  // The low 16 bits of the pid give the identifier. The atomic counter++ gives concurrent calls
  // distinct sequences, wrapping after 65536.
  const EchoIds sent{static_cast<uint16_t>(::getpid() & 0xFFFF), static_cast<uint16_t>(counter++ & 0xFFFF)};
  const auto request = BuildEchoRequest(sent.identifier, sent.sequence, TickCountMs());
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr = *target.address;
  const ssize_t sentBytes = ::sendto(socket.Get(), request.data(), request.size(), MSG_NOSIGNAL,
                                     reinterpret_cast<const sockaddr*>(&to), sizeof to);
  if (sentBytes < 0) return ProbeResult::FromConnectionError(errno, "cannot send the echo request");
  if (sentBytes != static_cast<ssize_t>(request.size())) {
    return ProbeResult::Make(ProbeKind::kCouldNotRun, "the echo request was sent short");
  }
  // A datagram socket's kernel replaces the identifier, so the expected one is read after sendto.
  EchoIds expected = sent;
  if (datagram) {
    const auto identifier = DatagramIdentifier(socket.Get());
    if (!identifier) return ProbeResult::CouldNotRun("cannot read the socket's identifier", errno);
    expected.identifier = *identifier;
  }

  std::array<uint8_t, kReceiveSize> buffer{};
  for (;;) {
    const stop::WaitResult wait = WaitReady(socket.Get(), POLLIN, deadline);
    // The cause reports the configured seconds, not the time actually waited.
    if (wait == stop::WaitResult::TimedOut) return ProbeResult::TimedOut(timeoutSeconds);
    if (wait == stop::WaitResult::Stopped) return ProbeResult::Stopped();
    if (wait == stop::WaitResult::Failed) return ProbeResult::CouldNotRun("waiting for the echo reply failed", errno);
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t received = ::recvfrom(socket.Get(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&from), &fromLength);
    // A wake with nothing to read goes back to waiting, still bounded by the deadline.
    if (received <= 0) continue;
    if (from.sin_addr.s_addr != target.address->s_addr) continue;
    std::span<const uint8_t> message(buffer.data(), static_cast<size_t>(received));
    // A raw socket hands over the IP header. A datagram it cannot parse yields an empty span,
    // which ReadEchoReply rejects.
    if (!datagram) message = IcmpOfIpv4(message);
    // A nullopt never equals expected, so any message other than the matching reply is skipped.
    if (ReadEchoReply(message) == expected) return ProbeResult::Pass();
  }
}

}  // namespace velmora::probes
