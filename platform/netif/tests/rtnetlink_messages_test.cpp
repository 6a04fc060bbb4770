/*
 * Tests the rtnetlink message layer without a kernel. Payloads built byte by byte from the
 * kernel's own structs are run through ParseLink and ParseAddress. The request builders are
 * checked by splitting their output with SplitDatagram and parsing it back. Small tables pin how
 * kernel operating states, flags and hardware types map to this system's values. Input that is cut
 * short, overlong or of another address family must be refused rather than read past its end.
 */
#include <gtest/gtest.h>
#include <linux/if.h>
#include <linux/if_addr.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cstring>

#include "platform/netif/rtnetlink_messages.h"
#include "testsupport/ipv4.h"

namespace velmora::netif::rtnl {
namespace {

// Builds message payloads the way the kernel lays them out: a fixed part, then 4-aligned
// attributes.
class PayloadBuilder {
 public:
  // Any fixed header struct can start the payload. It is padded to 4 bytes like every attribute.
  template <typename T>
  explicit PayloadBuilder(const T& fixed) {
    Add(&fixed, sizeof fixed);
  }
  PayloadBuilder& Attribute(uint16_t type, const void* data, size_t size) {
    // rta_len counts the header and the data but not the padding. For example, Text("eth0") gives
    // rta_len 4+5=9, and the payload then takes 12 bytes.
    rtattr header{static_cast<unsigned short>(sizeof(rtattr) + size), type};
    Add(&header, sizeof header);
    Add(data, size);
    return *this;
  }
  // The size includes the terminating zero, as the kernel sends names.
  PayloadBuilder& Text(uint16_t type, const std::string& text) { return Attribute(type, text.c_str(), text.size() + 1); }
  std::vector<uint8_t> bytes;

 private:
  void Add(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
    // Adding 3 and clearing the low two bits rounds up to a multiple of 4: 9 becomes 12, and 16
    // stays 16.
    bytes.resize((bytes.size() + 3) & ~size_t{3});
  }
};

// Only the index, hardware type and flags are set; every other field is zero.
ifinfomsg Link(int index, uint16_t hardwareType, uint32_t flags) {
  ifinfomsg link{};
  link.ifi_index = index;
  link.ifi_type = hardwareType;
  link.ifi_flags = flags;
  return link;
}

using velmora::testing::Ipv4;

TEST(ParseLink, ReadsNameHardwareAddressTypeAndState) {
  const uint8_t mac[6] = {0x02, 0, 0, 0, 0xAB, 0x01};
  const uint8_t up = IF_OPER_UP;
  PayloadBuilder payload(Link(7, ARPHRD_ETHER, IFF_UP | IFF_LOWER_UP));
  payload.Text(IFLA_IFNAME, "veth-a").Attribute(IFLA_ADDRESS, mac, sizeof mac).Attribute(IFLA_OPERSTATE, &up, 1);
  Interface row;
  ASSERT_TRUE(ParseLink(payload.bytes, row));
  EXPECT_EQ(row.index, 7u);
  EXPECT_EQ(row.name, "veth-a");
  // With no description attribute given, the description repeats the name.
  EXPECT_EQ(row.description, "veth-a");
  EXPECT_EQ(row.hardwareAddress, std::vector<uint8_t>(mac, mac + 6));
  EXPECT_EQ(row.type, iftype::kEthernet);
  EXPECT_EQ(row.operStatus, OperStatus::Operational);
  EXPECT_TRUE(row.adminUp);
  EXPECT_FALSE(row.loopback);
  EXPECT_FALSE(row.pointToPoint);
}

TEST(ParseLink, LoopbackAndPointToPointFlags) {
  PayloadBuilder loopback(Link(1, ARPHRD_LOOPBACK, IFF_UP | IFF_LOOPBACK | IFF_LOWER_UP));
  Interface row;
  ASSERT_TRUE(ParseLink(loopback.bytes, row));
  EXPECT_TRUE(row.loopback);
  EXPECT_EQ(row.type, iftype::kLoopback);
  // No IFLA_OPERSTATE attribute is given. With IFF_LOWER_UP set, the interface counts as
  // Operational.
  EXPECT_EQ(row.operStatus, OperStatus::Operational) << "no state reported, carrier up";

  PayloadBuilder ppp(Link(9, ARPHRD_PPP, IFF_UP | IFF_POINTOPOINT));
  ASSERT_TRUE(ParseLink(ppp.bytes, row));
  EXPECT_TRUE(row.pointToPoint);
  EXPECT_EQ(row.type, iftype::kPpp);
}

TEST(ParseLink, RefusesTruncatedInput) {
  PayloadBuilder payload(Link(3, ARPHRD_ETHER, IFF_UP));
  payload.Text(IFLA_IFNAME, "eth0");
  Interface row;
  // An attribute that claims more bytes than there are.
  auto overlong = payload.bytes;
  // This writes the low byte of the first attribute's rta_len, which is the first byte on a
  // little-endian host; its high byte is 0. The length then reads 200, while only 12 attribute
  // bytes follow.
  overlong[sizeof(ifinfomsg)] = 200;
  EXPECT_FALSE(ParseLink(overlong, row));
  // An attribute length below its own header.
  auto underlong = payload.bytes;
  // 2 is smaller than the 4-byte rtattr header itself.
  underlong[sizeof(ifinfomsg)] = 2;
  EXPECT_FALSE(ParseLink(underlong, row));
  // No room for the fixed part.
  EXPECT_FALSE(ParseLink(std::span<const uint8_t>(payload.bytes.data(), sizeof(ifinfomsg) - 1), row));
  // A name without its terminating zero is still read up to its end.
  PayloadBuilder unterminated(Link(3, ARPHRD_ETHER, IFF_UP));
  // The name is given as 4 bytes with no zero after it.
  unterminated.Attribute(IFLA_IFNAME, "eth9", 4);
  ASSERT_TRUE(ParseLink(unterminated.bytes, row));
  EXPECT_EQ(row.name, "eth9");
}

TEST(ParseAddress, TakesTheLocalAddressOverThePeerAddress) {
  // The fields in order are family, prefix length, flags, scope and interface index.
  ifaddrmsg fixed{AF_INET, 32, 0, RT_SCOPE_UNIVERSE, 12};
  const uint32_t local = Ipv4("198.51.100.7"), peer = Ipv4("198.51.100.1");
  PayloadBuilder ptp(fixed);
  // On a point-to-point link IFA_ADDRESS holds the peer. IFA_LOCAL wins when present, even though
  // the peer comes first here.
  ptp.Attribute(IFA_ADDRESS, &peer, 4).Attribute(IFA_LOCAL, &local, 4);
  Address row;
  ASSERT_TRUE(ParseAddress(ptp.bytes, row));
  EXPECT_EQ(row.index, 12u);
  EXPECT_EQ(row.address, local);
  EXPECT_EQ(row.prefixLength, 32);

  fixed.ifa_prefixlen = 24;
  PayloadBuilder plain(fixed);
  plain.Attribute(IFA_ADDRESS, &peer, 4);
  ASSERT_TRUE(ParseAddress(plain.bytes, row));
  EXPECT_EQ(row.address, peer);
  // Prefix 24 gives the mask 255.255.255.0.
  EXPECT_EQ(row.Mask(), Ipv4("255.255.255.0"));
}

TEST(ParseAddress, RefusesOtherFamiliesAndMissingAddresses) {
  const uint8_t v6[16] = {0xFE, 0x80};
  PayloadBuilder inet6(ifaddrmsg{AF_INET6, 64, 0, 0, 2});
  inet6.Attribute(IFA_ADDRESS, v6, sizeof v6);
  Address row;
  EXPECT_FALSE(ParseAddress(inet6.bytes, row));
  PayloadBuilder empty(ifaddrmsg{AF_INET, 24, 0, 0, 2});
  EXPECT_FALSE(ParseAddress(empty.bytes, row));
  const uint32_t address = Ipv4("10.0.0.1");
  // 33 is beyond the 32 bits of an IPv4 address, so the message is refused although its address is
  // present.
  PayloadBuilder badPrefix(ifaddrmsg{AF_INET, 33, 0, 0, 2});
  badPrefix.Attribute(IFA_LOCAL, &address, 4);
  EXPECT_FALSE(ParseAddress(badPrefix.bytes, row));
}

TEST(Requests, AddressChangeCarriesIndexAddressAndPrefix) {
  const uint32_t address = Ipv4("192.0.2.10");
  for (const bool add : {true, false}) {
    const auto request = add ? AddressAddRequest(4, address, 24) : AddressDeleteRequest(4, address, 24);
    std::vector<Message> messages;
    ASSERT_TRUE(SplitDatagram(request, messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type, add ? RTM_NEWADDR : RTM_DELADDR);
    EXPECT_NE(messages[0].flags & NLM_F_ACK, 0);
    // NLM_F_EXCL is what makes the kernel answer "File exists" to a second add.
    EXPECT_EQ((messages[0].flags & NLM_F_EXCL) != 0, add) << "an add never replaces an existing address";
    EXPECT_FALSE(IsDumpRequest(request));
    Address parsed;
    ASSERT_TRUE(ParseAddress(messages[0].payload, parsed));
    EXPECT_EQ(parsed.index, 4u);
    EXPECT_EQ(parsed.address, address);
    EXPECT_EQ(parsed.prefixLength, 24);
    EXPECT_EQ(parsed.addedHere, add) << "an added address carries this system's mark";
  }
}

// An address shows as added here only with this system's own protocol value.
TEST(ParseAddress, ReadsThisSystemsMark) {
  const uint32_t address = Ipv4("192.0.2.10");
  // 0 and 1 are other protocol values. Only kAddedAddressProtocol sets addedHere.
  for (const uint8_t protocol : {uint8_t{0}, uint8_t{1}, kAddedAddressProtocol}) {
    PayloadBuilder payload(ifaddrmsg{AF_INET, 24, 0, RT_SCOPE_UNIVERSE, 2});
    payload.Attribute(IFA_LOCAL, &address, 4).Attribute(IFA_PROTO, &protocol, 1);
    Address row;
    ASSERT_TRUE(ParseAddress(payload.bytes, row));
    EXPECT_EQ(row.addedHere, protocol == kAddedAddressProtocol) << int{protocol};
  }
}

TEST(Requests, LinkAdminChangesOnlyTheUpFlag) {
  for (const bool up : {true, false}) {
    const auto request = LinkAdminRequest(5, up);
    std::vector<Message> messages;
    ASSERT_TRUE(SplitDatagram(request, messages));
    ASSERT_EQ(messages.size(), 1u);
    ifinfomsg body;
    ASSERT_GE(messages[0].payload.size(), sizeof body);
    std::memcpy(&body, messages[0].payload.data(), sizeof body);
    EXPECT_EQ(body.ifi_index, 5);
    // ifi_change names IFF_UP alone, so the kernel changes that flag and leaves the rest.
    EXPECT_EQ(body.ifi_change, static_cast<unsigned>(IFF_UP));
    EXPECT_EQ(body.ifi_flags, up ? static_cast<unsigned>(IFF_UP) : 0u);
  }
  EXPECT_TRUE(IsDumpRequest(LinkDumpRequest()));
  EXPECT_TRUE(IsDumpRequest(AddressDumpRequest()));
}

TEST(SplitDatagram, StopsAtAHeaderThatDoesNotFit) {
  auto two = LinkDumpRequest();
  const auto second = AddressDumpRequest();
  two.insert(two.end(), second.begin(), second.end());
  std::vector<Message> messages;
  ASSERT_TRUE(SplitDatagram(two, messages));
  EXPECT_EQ(messages.size(), 2u);

  auto claimsTooMuch = two;
  const uint32_t length = 4096;
  // These 4 bytes are the second message's nlmsg_len. 4096 runs past the end of the datagram.
  std::memcpy(claimsTooMuch.data() + LinkDumpRequest().size(), &length, 4);
  messages.clear();
  EXPECT_FALSE(SplitDatagram(claimsTooMuch, messages));
  EXPECT_EQ(messages.size(), 1u) << "the good message before the bad one is kept";

  messages.clear();
  // 10 bytes are fewer than the 16-byte nlmsghdr, so no message can be split.
  EXPECT_FALSE(SplitDatagram(std::span<const uint8_t>(two.data(), 10), messages));
  int code = 0;
  // 3 bytes are too few to hold an error code.
  EXPECT_FALSE(ErrorCode(std::span<const uint8_t>(two.data(), 3), code));
}

struct StateCase {
  uint8_t operState;
  uint32_t flags;
  OperStatus expected;
};

class OperStatusCases : public ::testing::TestWithParam<StateCase> {};

TEST_P(OperStatusCases, Maps) {
  EXPECT_EQ(OperStatusOf(GetParam().operState, GetParam().flags), GetParam().expected);
}

// Without IFF_UP the result is NonOperational even when the kernel says IF_OPER_UP. For
// IF_OPER_UNKNOWN, IFF_LOWER_UP decides between Operational and Disconnected.
INSTANTIATE_TEST_SUITE_P(
    Table, OperStatusCases,
    ::testing::Values(StateCase{IF_OPER_UP, IFF_UP, OperStatus::Operational},
                      StateCase{IF_OPER_UP, 0, OperStatus::NonOperational},
                      StateCase{IF_OPER_LOWERLAYERDOWN, IFF_UP, OperStatus::Disconnected},
                      StateCase{IF_OPER_DOWN, IFF_UP, OperStatus::Disconnected},
                      StateCase{IF_OPER_DORMANT, IFF_UP, OperStatus::Connecting},
                      StateCase{IF_OPER_NOTPRESENT, IFF_UP, OperStatus::Unreachable},
                      StateCase{IF_OPER_UNKNOWN, IFF_UP | IFF_LOWER_UP, OperStatus::Operational},
                      StateCase{IF_OPER_UNKNOWN, IFF_UP, OperStatus::Disconnected}));

TEST(InterfaceTypeOf, MapsKernelTypesToInterfaceTypes) {
  EXPECT_EQ(InterfaceTypeOf(ARPHRD_ETHER), iftype::kEthernet);
  EXPECT_EQ(InterfaceTypeOf(ARPHRD_LOOPBACK), iftype::kLoopback);
  EXPECT_EQ(InterfaceTypeOf(ARPHRD_PPP), iftype::kPpp);
  EXPECT_EQ(InterfaceTypeOf(ARPHRD_CSLIP), iftype::kSlip);
  EXPECT_EQ(InterfaceTypeOf(ARPHRD_FDDI), iftype::kFddi);
  EXPECT_EQ(InterfaceTypeOf(ARPHRD_IEEE802_TR), iftype::kTokenRing);
  EXPECT_EQ(InterfaceTypeOf(ARPHRD_NONE), iftype::kTunnel);
  // A kernel type with no mapping falls through to kOther.
  EXPECT_EQ(InterfaceTypeOf(ARPHRD_CAN), iftype::kOther);
}

}  // namespace
}  // namespace velmora::netif::rtnl
