#pragma once
// Ports of 127.0.0.1 that nothing uses at the moment, in the calling thread's network namespace.

#include <cstdint>

namespace velmora::testing {

// A free UDP port; 0 when none could be found.
uint16_t FreeUdpPort();
// A port free for UDP and TCP alike (a DNS server binds both); 0 when none could be found.
uint16_t FreeUdpAndTcpPort();

}  // namespace velmora::testing
