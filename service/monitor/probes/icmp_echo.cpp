/*
 * Builds the ICMP echo request byte by byte and reads replies back. The request is zero-filled,
 * filled in, and only then checksummed with its checksum field still zero; the sum is written at
 * offset 2. ReadEchoReply expects a bare ICMP message, so a raw socket's datagram has to pass
 * through IcmpOfIpv4 first.
 */
#include "service/monitor/probes/icmp_echo.h"

#include <cstring>

namespace velmora::probes {

namespace {

constexpr size_t kIdentifierOffset = 4;
constexpr size_t kSequenceOffset = 6;
constexpr size_t kTimeStampOffset = 12;
constexpr size_t kDataOffset = 16;
constexpr uint8_t kIpProtocolIcmp = 1;

// memcpy writes the value in host byte order at any offset, with no alignment needed.
template <typename T>
void Put(std::span<uint8_t> bytes, size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

uint16_t Get16(std::span<const uint8_t> bytes, size_t offset) {
  uint16_t value = 0;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

}  // namespace

uint16_t InternetChecksum(std::span<const uint8_t> bytes) {
  uint32_t sum = 0;
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) sum += Get16(bytes, i);
  // With an odd length, e.g. 5 bytes, the words at 0 and 2 are summed and byte 4 is paired with a
  // zero.
  if (i < bytes.size()) {
    const uint8_t last[2] = {bytes[i], 0};
    sum += Get16(last, 0);
  }
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

std::array<uint8_t, kEchoRequestSize> BuildEchoRequest(uint16_t identifier, uint16_t sequence,
                                                       uint32_t timeStampMs) {
  // Value-initialised, so the reserved bytes and the checksum field are zero when the checksum is
  // taken.
  std::array<uint8_t, kEchoRequestSize> request{};
  request[0] = kIcmpEchoRequest;
  Put(request, kIdentifierOffset, identifier);
  Put(request, kSequenceOffset, sequence);
  Put(request, kTimeStampOffset, timeStampMs);
  // Bytes 16 to 47 get 0x20 to 0x3F.
  for (size_t i = kDataOffset; i < request.size(); ++i) request[i] = static_cast<uint8_t>(0x20 + (i - kDataOffset));
  Put(request, 2, InternetChecksum(request));
  return request;
}

std::optional<EchoIds> ReadEchoReply(std::span<const uint8_t> icmp) {
  // At least 8 bytes are needed, since the sequence sits at bytes 6 and 7.
  if (icmp.size() < kSequenceOffset + 2 || icmp[0] != kIcmpEchoReply || icmp[1] != 0) return std::nullopt;
  return EchoIds{Get16(icmp, kIdentifierOffset), Get16(icmp, kSequenceOffset)};
}

std::span<const uint8_t> IcmpOfIpv4(std::span<const uint8_t> datagram) {
  if (datagram.empty() || (datagram[0] >> 4) != 4) return {};
  // The low nibble counts 32-bit words: 0x45 gives 5 * 4 = 20 bytes.
  const size_t headerLength = static_cast<size_t>(datagram[0] & 0x0F) * 4;
  if (headerLength < 20 || headerLength > datagram.size() || datagram[9] != kIpProtocolIcmp) return {};
  return datagram.subspan(headerLength);
}

}  // namespace velmora::probes
