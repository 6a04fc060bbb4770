/*
 * Checks that a TCP server sends a first line beginning with an expected prefix, all within one
 * deadline. Probe resolves the host, opens a non-blocking socket, connects with Connect, reads up
 * to the first CR LF with ReadFirstLine, and then compares the prefix that ForList chose for the
 * list type. Each step that fails returns its own ProbeResult straight away. WaitFailure turns a
 * wait that ended without readiness into a stop, a timeout or an error.
 */
#include "service/monitor/probes/greeting_probe.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/posix/owned_descriptor.h"
#include "service/monitor/probes/probe_socket.h"

namespace velmora::probes {

namespace {

// What a wait that did not find the socket ready means for the probe.
ProbeResult WaitFailure(stop::WaitResult wait, uint32_t timeoutSeconds) {
  if (wait == stop::WaitResult::Stopped) return ProbeResult::Stopped();
  if (wait == stop::WaitResult::TimedOut) return ProbeResult::TimedOut(timeoutSeconds);
  // Any wait result other than Stopped or TimedOut is treated as an error and reported with the
  // current errno.
  return ProbeResult::CouldNotRun("waiting on the connection failed", errno);
}

ProbeResult Connect(int fd, in_addr address, uint16_t port, Deadline deadline, uint32_t timeoutSeconds) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr = address;
  to.sin_port = htons(port);
  // A non-blocking connect can still finish at once, and then there is nothing to wait for.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return ProbeResult::Pass();
  // EINPROGRESS is the normal answer for a non-blocking socket; any other errno is a real
  // connection failure.
  if (errno != EINPROGRESS) return ProbeResult::FromConnectionError(errno, "cannot connect");
  if (const stop::WaitResult wait = WaitReady(fd, POLLOUT, deadline); wait != stop::WaitResult::Ready) {
    return WaitFailure(wait, timeoutSeconds);
  }
  int error = 0;
  socklen_t size = sizeof error;
  // SO_ERROR holds the outcome of the pending connect once the socket is writable; if getsockopt
  // itself fails, its errno is reported in its place.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
  return error == 0 ? ProbeResult::Pass() : ProbeResult::FromConnectionError(error, "cannot connect");
}

// The text before the first CR LF in `line`; a failure when the connection ends, fails or the
// deadline passes first, or when the limit is reached without one.
ProbeResult ReadFirstLine(int fd, Deadline deadline, uint32_t timeoutSeconds, std::string& line) {
  std::string received;
  char buffer[kGreetingLineLimit];
  // recv asks only for the room left, so received never grows past kGreetingLineLimit and the loop
  // ends there.
  while (received.size() < kGreetingLineLimit) {
    if (const stop::WaitResult wait = WaitReady(fd, POLLIN, deadline); wait != stop::WaitResult::Ready) {
      return WaitFailure(wait, timeoutSeconds);
    }
    const ssize_t count = ::recv(fd, buffer, kGreetingLineLimit - received.size(), MSG_DONTWAIT);
    // EAGAIN after readiness, or EINTR, goes back to the wait, so the deadline still bounds the
    // retries.
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (count < 0) return ProbeResult::FromConnectionError(errno, "cannot receive");
    // A zero-byte receive means the peer closed; the message says whether any part of the greeting
    // arrived.
    if (count == 0) {
      return ProbeResult::Make(ProbeKind::kReset, received.empty()
                                                      ? "connection closed without a greeting"
                                                      : "connection closed inside the greeting " +
                                                            QuotedAnswer(received));
    }
    received.append(buffer, static_cast<size_t>(count));
    // The whole buffer is searched after every read, so a CR LF split across two reads is still
    // found; bytes after it are dropped.
    if (const size_t end = received.find("\r\n"); end != std::string::npos) {
      line = received.substr(0, end);
      return ProbeResult::Pass();
    }
  }
  return ProbeResult::Make(ProbeKind::kWrongAnswer, "no line end within " + std::to_string(kGreetingLineLimit) +
                                                        " bytes of greeting " + QuotedAnswer(received));
}

}  // namespace

// Every list type other than POP3 and IMAP expects "220".
GreetingProbe GreetingProbe::ForList(records::ListType list) {
  switch (list) {
    case records::ListType::kPop3: return GreetingProbe("+OK");
    case records::ListType::kImap: return GreetingProbe("* OK");
    default: return GreetingProbe("220");
  }
}

// Only the prefix matters, so "+OK ready" passes for "+OK".
bool GreetingProbe::Passes(std::string_view line) const { return line.starts_with(expectedStart_); }

ProbeResult GreetingProbe::Probe(const std::string& host, uint16_t port, uint32_t timeoutSeconds) const {
  // One deadline covers resolution, connect and read together; timeoutSeconds is passed on only
  // for reporting.
  const Deadline deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  const ResolvedTarget target = ResolveIpv4(host, deadline);
  if (!target.address) return target.failure;
  posix::OwnedDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
  if (!socket.IsValid()) return ProbeResult::CouldNotRun("cannot open a TCP socket", errno);
  if (ProbeResult connected = Connect(socket.Get(), *target.address, port, deadline, timeoutSeconds);
      !connected.Passed()) {
    return connected;
  }
  std::string line;
  ProbeResult read = ReadFirstLine(socket.Get(), deadline, timeoutSeconds, line);
  ::shutdown(socket.Get(), SHUT_RDWR);
  if (!read.Passed()) return read;
  // A complete line with the wrong start is a wrong answer, reported with the quoted line.
  if (!Passes(line)) return ProbeResult::Make(ProbeKind::kWrongAnswer, "greeting " + QuotedAnswer(line));
  return ProbeResult::Pass();
}

}  // namespace velmora::probes
