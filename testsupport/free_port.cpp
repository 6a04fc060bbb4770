/*
 * Finds loopback ports free at the moment by binding a throwaway socket to port 0 and reading back
 * the port the system chose. The socket is closed before returning, so the port is only likely to
 * stay free.
 */
#include "testsupport/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::testing {

namespace {

// Binds a socket of `type` to 127.0.0.1:`port` (0: any) and gives the port bound; 0 on failure.
uint16_t BindLoopback(int type, uint16_t port) {
  const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  local.sin_port = htons(port);
  socklen_t size = sizeof local;
  uint16_t bound = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) == 0)
    bound = ntohs(local.sin_port);
  ::close(fd);
  return bound;
}

}  // namespace

uint16_t FreeUdpPort() { return BindLoopback(SOCK_DGRAM, 0); }

uint16_t FreeUdpAndTcpPort() {
  // A port free for UDP may be taken for TCP, so up to 20 fresh UDP ports are tried before giving
  // up with 0.
  for (int attempt = 0; attempt < 20; ++attempt) {
    const uint16_t port = FreeUdpPort();
    if (port != 0 && BindLoopback(SOCK_STREAM, port) == port) return port;
  }
  return 0;
}

}  // namespace velmora::testing
