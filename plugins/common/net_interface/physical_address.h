#pragma once
// Physical (MAC) addresses as the system writes them: upper-case hexadecimal, two digits per
// byte, no separators ("0200000000A1"); "00" for an interface without one.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/netif/netif.h"

namespace velmora::net_interface {

// The most bytes a MAC text may decode to.
inline constexpr size_t kMaxMacTextBytes = 63;
// The most bytes of a physical address that the interface table keeps.
inline constexpr size_t kMaxPhysicalAddressBytes = 8;

// Upper-case hexadecimal, two digits per byte.
std::string MacText(std::span<const uint8_t> bytes);

// Decodes a MAC text (either case): false for an odd length, another character, or more than
// kMaxMacTextBytes bytes. "00" decodes to no bytes at all, like the empty text: both name an
// interface without a physical address.
bool DecodeMacText(std::string_view text, std::vector<uint8_t>& out);

// The physical address of an interface as the interface table shows it: at most
// kMaxPhysicalAddressBytes bytes, and none when the kernel reports only zero bytes (Linux gives
// the loopback interface six of them).
std::vector<uint8_t> PhysicalAddressOf(const netif::Interface& row);

}  // namespace velmora::net_interface
