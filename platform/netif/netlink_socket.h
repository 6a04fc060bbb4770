#pragma once
// One rtnetlink exchange: a socket of its own (so it works in the calling thread's network
// namespace), one request, the replies that belong to it, and a deadline for the whole.

#include <chrono>
#include <cstdint>
#include <vector>

namespace velmora::netif {

struct NetlinkReply {
  uint16_t type = 0;
  std::vector<uint8_t> payload;
};

// Sends `request` (a whole netlink message) and gathers the messages the kernel answers with:
// for a dump every message up to the done message, otherwise every message up to the
// acknowledgement. Returns 0, or a negative errno (the kernel's error, -ETIMEDOUT when the
// deadline passed, -EINTR when a dump was interrupted by a change and should be asked again).
int NetlinkTransact(std::vector<uint8_t> request, std::vector<NetlinkReply>& replies,
                    std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace velmora::netif
