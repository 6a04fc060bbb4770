#pragma once
// One DNS exchange over UDP with a deadline: the message goes to the server from a socket
// connected to it (so a closed port or a missing route shows at once instead of at the
// deadline), and is sent again every kResendInterval while no answer comes. Only a reply from
// the server with the query's id and the reply bit set counts; anything else is ignored. The wait
// also ends when the process's stop signal is raised (kCancelled).

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/dns/dns_status.h"

namespace velmora::dns {

inline constexpr uint16_t kDnsPort = 53;
inline constexpr std::chrono::milliseconds kResendInterval{2000};

// A DNS server: an IPv4 address (network byte order) and a UDP port.
struct Server {
  uint32_t address = 0;
  uint16_t port = kDnsPort;
  std::string ToString() const;  // "192.0.2.1" or "192.0.2.1:5300"
};

// Sends `query` (at least its 2-byte id) and receives the matching reply into `reply`.
Status ExchangeUdp(const Server& server, std::span<const uint8_t> query, std::chrono::steady_clock::time_point deadline,
                   std::vector<uint8_t>& reply);

}  // namespace velmora::dns
