#pragma once
// IPv4 masks and prefix lengths. Masks are in network byte order, as interface tables hold them.

#include <cstdint>

namespace velmora::netif {

// The mask of a prefix length (0 to 32; longer lengths give the full mask).
uint32_t PrefixToMask(uint8_t prefixLength);

// The prefix length of a contiguous mask; false for a mask whose one bits are not contiguous
// from the top (such as 255.0.255.0), which no interface can hold.
bool MaskToPrefix(uint32_t mask, uint8_t& prefixLength);

}  // namespace velmora::netif
