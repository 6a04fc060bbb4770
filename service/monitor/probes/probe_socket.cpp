#include "service/monitor/probes/probe_socket.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstring>

#include "platform/tls/resolver.h"

namespace velmora::probes {

namespace {

// A lookup that found no address: the name service says the name does not exist or has no
// IPv4 address (the target failed), the lookup was cut short, or the name service did not answer
// or failed (the probe could not run).
ProbeResult LookupFailure(const tls::ResolveResult& resolved) {
  if (resolved.stopped) return ProbeResult::Stopped();
  if (!resolved.addresses.empty()) return ProbeResult::Make(ProbeKind::kNameNotFound, "the name has no IPv4 address");
  return ProbeResult::FromLookupError(resolved.error, resolved.errorText);
}

}  // namespace

ResolvedTarget ResolveIpv4(const std::string& host, Deadline deadline) {
  in_addr address{};
  if (::inet_pton(AF_INET, host.c_str(), &address) == 1) return {address, {}};
  const tls::ResolveResult resolved = tls::Resolve(host, 0, deadline);
  for (const tls::SocketAddress& found : resolved.addresses) {
    if (found.family != AF_INET) continue;
    sockaddr_in ipv4{};
    std::memcpy(&ipv4, &found.storage, sizeof ipv4);
    return {ipv4.sin_addr, {}};
  }
  return {std::nullopt, LookupFailure(resolved)};
}

stop::WaitResult WaitReady(int fd, short events, Deadline deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return stop::WaitResult::TimedOut;
    const stop::WaitResult result = stop::WaitForFd(fd, events, left);
    if (result != stop::WaitResult::TimedOut) return result;  // else the loop tests the deadline
  }
}

}  // namespace velmora::probes
