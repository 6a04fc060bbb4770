#include "service/monitor/probes/icmp_echo.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora::probes {
namespace {

// The request's bytes as they go out on this (little-endian) machine.
TEST(IcmpEcho, RequestLayout) {
  const auto request = BuildEchoRequest(0x1234, 0x0102, 0xA0B0C0D0);
  EXPECT_EQ(request[0], 8);
  EXPECT_EQ(request[1], 0);
  EXPECT_EQ(request[4], 0x34);
  EXPECT_EQ(request[5], 0x12);
  EXPECT_EQ(request[6], 0x02);
  EXPECT_EQ(request[7], 0x01);
  for (size_t i = 8; i < 12; ++i) EXPECT_EQ(request[i], 0) << i;
  EXPECT_EQ(request[12], 0xD0);
  EXPECT_EQ(request[15], 0xA0);
  for (size_t i = 16; i < 48; ++i) EXPECT_EQ(request[i], 0x20 + (i - 16)) << i;
  // A message with a valid checksum sums to zero.
  EXPECT_EQ(InternetChecksum(request), 0);
}

TEST(IcmpEcho, ChecksumOfKnownBytes) {
  // RFC 1071's example words 0x0001 0xf203 0xf4f5 0xf6f7 sum to 0xddf2 (network order).
  const std::vector<uint8_t> bytes = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
  const uint16_t sum = InternetChecksum(bytes);
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(&sum);
  EXPECT_EQ(raw[0], static_cast<uint8_t>(~0xdd));
  EXPECT_EQ(raw[1], static_cast<uint8_t>(~0xf2));
  const std::vector<uint8_t> odd = {0x01};  // padded with a zero byte
  EXPECT_EQ(InternetChecksum(odd), static_cast<uint16_t>(~0x0001));
}

TEST(IcmpEcho, ReadsOnlyEchoReplies) {
  auto reply = BuildEchoRequest(7, 9, 0);
  reply[0] = kIcmpEchoReply;
  EXPECT_EQ(ReadEchoReply(reply), (EchoIds{7, 9}));
  auto unreachable = reply;
  unreachable[0] = 3;
  EXPECT_FALSE(ReadEchoReply(unreachable));
  auto request = BuildEchoRequest(7, 9, 0);
  EXPECT_FALSE(ReadEchoReply(request));
  EXPECT_FALSE(ReadEchoReply(std::span<const uint8_t>(reply.data(), 7)));
}

TEST(IcmpEcho, IcmpOfIpv4HonoursHeaderLength) {
  std::vector<uint8_t> datagram(24 + 8, 0);
  datagram[0] = 0x46;  // version 4, 24-byte header (with options)
  datagram[9] = 1;     // ICMP
  datagram[24] = kIcmpEchoReply;
  EXPECT_EQ(IcmpOfIpv4(datagram).size(), 8u);
  EXPECT_EQ(IcmpOfIpv4(datagram)[0], kIcmpEchoReply);
  datagram[9] = 6;  // TCP
  EXPECT_TRUE(IcmpOfIpv4(datagram).empty());
  datagram[9] = 1;
  datagram[0] = 0x4F;  // 60-byte header in a 32-byte datagram
  EXPECT_TRUE(IcmpOfIpv4(datagram).empty());
  datagram[0] = 0x44;  // shorter than the smallest header
  EXPECT_TRUE(IcmpOfIpv4(datagram).empty());
}

}  // namespace
}  // namespace velmora::probes
