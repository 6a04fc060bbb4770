#pragma once
// Pings a host with one ICMP echo request and waits for its reply. The socket is an ICMP datagram
// socket where the kernel allows one (net.ipv4.ping_group_range), a raw socket otherwise. Only an
// echo reply from the target with the request's identifier and sequence counts: other pings on
// the machine and stray messages are skipped, and the wait goes on until the time-out.
// The time-out bounds the whole ping, the name lookup included; a stop of the service ends it at
// once. Pingers may run on several threads at once: the sequence counter is the process's, so no
// two requests in flight share identifier and sequence.

#include <cstdint>
#include <string>

#include "service/monitor/probes/probe_result.h"

namespace velmora::probes {

class IcmpPinger {
 public:
  // Passed when the echo reply arrived within `timeoutSeconds`; otherwise why not.
  ProbeResult Ping(const std::string& host, uint8_t ttl, uint8_t timeoutSeconds);
};

}  // namespace velmora::probes
