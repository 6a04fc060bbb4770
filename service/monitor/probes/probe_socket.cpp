#include "service/monitor/probes/probe_socket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/tls/resolver.h"

namespace velmora::probes {

std::optional<in_addr> ResolveIpv4(const std::string& host, Deadline deadline) {
  in_addr address{};
  if (::inet_pton(AF_INET, host.c_str(), &address) == 1) return address;
  const tls::ResolveResult resolved = tls::Resolve(host, 0, deadline);
  for (const tls::SocketAddress& found : resolved.addresses) {
    if (found.family != AF_INET) continue;
    sockaddr_in ipv4{};
    std::memcpy(&ipv4, &found.storage, sizeof ipv4);
    return ipv4.sin_addr;
  }
  return std::nullopt;
}

bool WaitReady(int fd, short events, Deadline deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{fd, events, 0};
    const int rc = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) return false;
    if (rc == 0) continue;  // the loop tests the deadline
    return (entry.revents & (events | POLLERR | POLLHUP)) != 0;
  }
}

OwnedSocket::~OwnedSocket() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace velmora::probes
