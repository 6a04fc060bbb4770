#include "service/monitor/probes/greeting_probe.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "service/monitor/probes/probe_socket.h"

namespace velmora::probes {

namespace {

bool Connect(int fd, in_addr address, uint16_t port, Deadline deadline) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr = address;
  to.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return true;
  if (errno != EINPROGRESS || !WaitReady(fd, POLLOUT, deadline)) return false;
  int error = 0;
  socklen_t size = sizeof error;
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

// The text before the first CR LF; nothing when the connection ends, fails or the deadline
// passes first, or when the limit is reached without one.
std::optional<std::string> ReadFirstLine(int fd, Deadline deadline) {
  std::string received;
  char buffer[kGreetingLineLimit];
  while (received.size() < kGreetingLineLimit) {
    if (!WaitReady(fd, POLLIN, deadline)) return std::nullopt;
    const ssize_t count = ::recv(fd, buffer, kGreetingLineLimit - received.size(), MSG_DONTWAIT);
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (count <= 0) return std::nullopt;
    received.append(buffer, static_cast<size_t>(count));
    if (const size_t end = received.find("\r\n"); end != std::string::npos) return received.substr(0, end);
  }
  return std::nullopt;
}

}  // namespace

GreetingProbe GreetingProbe::ForList(records::ListType list) {
  switch (list) {
    case records::ListType::kPop3: return GreetingProbe("+OK");
    case records::ListType::kImap: return GreetingProbe("* OK");
    default: return GreetingProbe("220");
  }
}

bool GreetingProbe::Passes(std::string_view line) const { return line.starts_with(expectedStart_); }

bool GreetingProbe::Probe(const std::string& host, uint16_t port, uint32_t timeoutSeconds) const {
  const Deadline deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  const std::optional<in_addr> address = ResolveIpv4(host, deadline);
  if (!address) return false;
  OwnedSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
  if (!socket.ok() || !Connect(socket.get(), *address, port, deadline)) return false;
  const std::optional<std::string> line = ReadFirstLine(socket.get(), deadline);
  ::shutdown(socket.get(), SHUT_RDWR);
  return line && Passes(*line);
}

}  // namespace velmora::probes
