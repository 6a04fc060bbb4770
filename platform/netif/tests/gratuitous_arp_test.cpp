// The bytes of a gratuitous ARP request and reply, and what a watch makes of ARP bytes.
#include "platform/netif/gratuitous_arp.h"

#include "platform/netif/arp_watch.h"

#include <gtest/gtest.h>

#include "testsupport/ipv4.h"

namespace velmora::netif {
namespace {

TEST(GratuitousArp, RequestAndReplyNameTheAddressAsSenderAndTarget) {
  const HardwareAddress mac = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0b};
  const uint32_t address = velmora::testing::Ipv4("10.77.0.100");
  const std::vector<uint8_t> request = {
      0x00, 0x01, 0x08, 0x00, 0x06, 0x04, 0x00, 0x01,  // Ethernet, IPv4, lengths, request
      0x02, 0x00, 0x00, 0x00, 0x00, 0x0b, 10,   77,    0, 100,  // sender
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 10,   77,    0, 100,  // target
  };
  EXPECT_EQ(GratuitousArp(kArpRequest, mac, address), request);
  std::vector<uint8_t> reply = request;
  reply[7] = 0x02;
  std::copy(mac.begin(), mac.end(), reply.begin() + 18);  // a reply repeats the sender's hardware address
  EXPECT_EQ(GratuitousArp(kArpReply, mac, address), reply);
  EXPECT_EQ(reply.size(), kArpPacketSize);
}

// A probe says nothing of the prober's address: its sender address is 0, and it asks for the
// address as its target.
TEST(GratuitousArp, ProbeAsksForTheAddressWithoutASenderAddress) {
  const HardwareAddress mac = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0b};
  const std::vector<uint8_t> probe = {
      0x00, 0x01, 0x08, 0x00, 0x06, 0x04, 0x00, 0x01,  // Ethernet, IPv4, lengths, request
      0x02, 0x00, 0x00, 0x00, 0x00, 0x0b, 0,    0,     0, 0,    // sender
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 10,   77,    0, 100,  // target
  };
  EXPECT_EQ(ArpProbe(mac, velmora::testing::Ipv4("10.77.0.100")), probe);
}

TEST(ArpWatch, ParsesWhatAnnouncesAnAddressAndNothingElse) {
  const HardwareAddress mac = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0b};
  const uint32_t address = velmora::testing::Ipv4("10.77.0.100");
  const auto reply = ParseArp(GratuitousArp(kArpReply, mac, address));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->operation, kArpReply);
  EXPECT_EQ(reply->senderHardware, mac);
  EXPECT_EQ(reply->targetHardware, mac);
  EXPECT_TRUE(reply->Announces(address));
  EXPECT_FALSE(reply->Announces(velmora::testing::Ipv4("10.77.0.101")));

  auto packet = GratuitousArp(kArpRequest, mac, address);
  EXPECT_TRUE(ParseArp(packet));
  EXPECT_FALSE(ParseArp(std::span(packet).first(kArpPacketSize - 1))) << "cut short";
  packet[3] = 0xDD;  // IPv6
  EXPECT_FALSE(ParseArp(packet));
}

}  // namespace
}  // namespace velmora::netif
