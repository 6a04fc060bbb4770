#pragma once
// What the ICMP pinger and the greeting probe share: one deadline for the whole probe, the IPv4
// address of a target within it, and waits on a socket that end at the deadline or when the
// service stops.

#include <netinet/in.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/stop/stop_signal.h"
#include "service/monitor/probes/probe_result.h"

namespace velmora::probes {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

// The IPv4 address of a target, or why there is none.
struct ResolvedTarget {
  std::optional<in_addr> address;
  ProbeResult failure;  // when there is no address: the name is unknown, or the lookup failed
};

// The host read as a dotted IPv4 address, or else the first IPv4 address of a name lookup that
// ends by the deadline.
ResolvedTarget ResolveIpv4(const std::string& host, Deadline deadline);

// Waits until `fd` is ready for `events` (POLLIN, POLLOUT; an error or hang-up counts as ready),
// the deadline passes or the service stops.
stop::WaitResult WaitReady(int fd, short events, Deadline deadline);

}  // namespace velmora::probes
