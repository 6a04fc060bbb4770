#pragma once
// IPv4 masks and prefix lengths, and the texts of addresses. Addresses and masks are in network
// byte order, as interface tables hold them.

#include <cstdint>
#include <string>

namespace velmora::netif {

// The mask of a prefix length (0 to 32; longer lengths give the full mask).
uint32_t PrefixToMask(uint8_t prefixLength);

// The prefix length of a contiguous mask; false for a mask whose one bits are not contiguous
// from the top (such as 255.0.255.0), which no interface can hold.
bool MaskToPrefix(uint32_t mask, uint8_t& prefixLength);

// The dotted form of an address ("10.0.0.5").
std::string AddressText(uint32_t address);
// An address with its mask as the system writes them: "10.0.0.5/24", or "10.0.0.5/255.0.255.0"
// for a mask that is not contiguous.
std::string AddressText(uint32_t address, uint32_t mask);

}  // namespace velmora::netif
