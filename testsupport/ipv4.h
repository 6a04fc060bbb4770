#pragma once
// IPv4 addresses written in tests as dotted text.

#include <arpa/inet.h>

#include <cstdint>

namespace velmora::testing {

// The address in network byte order, as interface tables hold it; 0 for a text that is not one.
inline uint32_t Ipv4(const char* dotted) {
  in_addr address{};
  return inet_pton(AF_INET, dotted, &address) == 1 ? address.s_addr : 0;
}

}  // namespace velmora::testing
