#pragma once
// Pings a host with one ICMP echo request and waits for its reply. The socket is an ICMP datagram
// socket where the kernel allows one (net.ipv4.ping_group_range), a raw socket otherwise. Only an
// echo reply from the target with the request's identifier and sequence counts: other pings on
// the machine and stray messages are skipped, and the wait goes on until the time-out.
// The time-out bounds the whole ping, the name lookup included. One pinger per thread.

#include <cstdint>
#include <string>

namespace velmora::probes {

class IcmpPinger {
 public:
  // True when the echo reply arrived within `timeoutSeconds`.
  bool Ping(const std::string& host, uint8_t ttl, uint8_t timeoutSeconds);

 private:
  uint32_t counter_ = 0;  // its low 16 bits are the sequence of the next request
};

}  // namespace velmora::probes
