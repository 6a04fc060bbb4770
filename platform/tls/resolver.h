#pragma once
// Host name resolution with a deadline. getaddrinfo() has no time-out of its own, so a name that
// is not numeric is looked up asynchronously (getaddrinfo_a) and waited for until the deadline or
// the process's stop signal; a lookup still running then is abandoned and its memory reclaimed
// once the resolver finishes it.

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::tls {

struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
  int family = 0;
  std::string ToString() const;  // "192.0.2.1:80", "[2001:db8::1]:443"
};

struct ResolveResult {
  std::vector<SocketAddress> addresses;  // in the resolver's order; empty on failure
  int error = 0;                         // EAI_* code, 0 on success
  bool timedOut = false;  // error EAI_AGAIN
  bool stopped = false;   // the process is stopping; error EAI_CANCELED
  std::string errorText;
};

// Resolves `host` (a name, a dotted IPv4 address or an IPv6 address without brackets) for a TCP
// connection to `port`, IPv4 and IPv6 alike.
ResolveResult Resolve(const std::string& host, uint16_t port,
                      std::chrono::steady_clock::time_point deadline);

}  // namespace velmora::tls
