#pragma once
// ICMP echo messages: the 48-byte request the pinger sends and the reading of what comes back.
// Integers are in the machine's own byte order; the peer echoes identifier, sequence and data
// unchanged, and the checksum is byte-order independent.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace velmora::probes {

inline constexpr size_t kEchoRequestSize = 48;
inline constexpr uint8_t kIcmpEchoReply = 0;
inline constexpr uint8_t kIcmpEchoRequest = 8;

// The RFC 1071 ones'-complement sum over the bytes (an odd last byte padded with zero).
uint16_t InternetChecksum(std::span<const uint8_t> bytes);

// Type 8, code 0, the identifier and sequence, zero reserved bytes, the time stamp, the data
// bytes 0x20 to 0x3F, then the checksum.
std::array<uint8_t, kEchoRequestSize> BuildEchoRequest(uint16_t identifier, uint16_t sequence,
                                                       uint32_t timeStampMs);

struct EchoIds {
  uint16_t identifier = 0;
  uint16_t sequence = 0;
  bool operator==(const EchoIds&) const = default;
};

// The identifier and sequence of an echo reply (an ICMP message without IP header); nothing for
// any other message or one too short to hold them.
std::optional<EchoIds> ReadEchoReply(std::span<const uint8_t> icmp);

// The ICMP message inside an IPv4 datagram as a raw socket delivers it; empty when the header
// length is not valid or the datagram is not ICMP.
std::span<const uint8_t> IcmpOfIpv4(std::span<const uint8_t> datagram);

}  // namespace velmora::probes
