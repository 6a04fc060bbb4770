// NetInterface on real interfaces: veth pairs in a network namespace made by the test. Every
// change is checked by a separate read of the kernel's tables.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/netif/netif.h"
#include "plugins/common/net_interface/net_interface.h"
#include "testsupport/ipv4.h"
#include "testsupport/netns/network_namespace.h"

namespace velmora::net_interface {
namespace {

using velmora::testing::NetworkNamespace;

// The physical address SetUp gives "va", written as MAC text.
constexpr const char* kMacA = "0200000A0001";

using velmora::testing::Ipv4;

class NetInterfaceInNamespace : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests are skipped, not failed, when the namespace could not be made.
    if (!ns.ok()) GTEST_SKIP() << ns.error();
    // Only va is switched on. vb stays down, so va has no carrier until a test raises vb.
    ASSERT_TRUE(ns.AddVethPair("va", "02:00:00:0a:00:01", "vb", "02:00:00:0b:00:01")) << ns.error();
    ASSERT_TRUE(ns.SetLinkUp("va", true)) << ns.error();
    indexA = ns.IndexOf("va");
    ASSERT_NE(indexA, 0u);
  }

  // A fresh read of the kernel's address table for one interface.
  bool KernelHas(uint32_t index, const char* address, uint8_t prefixLength) {
    std::vector<netif::Address> rows;
    // Run reads inside the namespace. The read's result is ignored, so a failed read looks like an
    // absent address.
    ns.Run([&] { netif::SystemNetif().ListAddresses(rows); });
    return std::any_of(rows.begin(), rows.end(), [&](const netif::Address& row) {
      return row.index == index && row.address == Ipv4(address) && row.prefixLength == prefixLength;
    });
  }

  netif::Interface KernelRow(uint32_t index) {
    netif::Interface row;
    // A failed read returns a default-constructed row.
    ns.Run([&] { netif::SystemNetif().GetInterface(index, row); });
    return row;
  }

  NetworkNamespace ns;
  uint32_t indexA = 0;
};

TEST_F(NetInterfaceInNamespace, SelectsByHardwareAddressOperationalOnlyWhileThePeerIsUp) {
  bool operational = true, any = false;
  uint32_t index = 0;
  ns.Run([&] {
    NetInterface object;
    // The same object selects twice: with operationalOnly it is refused, and without it it binds
    // to va.
    operational = object.SelectByMac(kMacA, true);
    any = object.SelectByMac(kMacA, false);
    index = object.index();
  });
  EXPECT_FALSE(operational) << "peer down: no carrier";
  EXPECT_TRUE(any);
  EXPECT_EQ(index, indexA);

  // WaitForOperState lets the carrier show on va before the next selection.
  ASSERT_TRUE(ns.SetLinkUp("vb", true) && ns.WaitForOperState("va", true)) << ns.error();
  ns.Run([&] {
    NetInterface object;
    // Lower-case MAC text decodes to the same bytes.
    operational = object.SelectByMac("0200000a0001", true);
    index = object.index();
  });
  EXPECT_TRUE(operational);
  EXPECT_EQ(index, indexA);

  ns.Run([&] {
    NetInterface object;
    // lo's six zero bytes count as no physical address, so "00" picks it.
    any = object.SelectByMac("00", true);
    index = object.index();
  });
  EXPECT_TRUE(any) << "\"00\" names the loopback interface, whose address is all zeros";
  EXPECT_EQ(index, ns.IndexOf("lo"));
}

TEST_F(NetInterfaceInNamespace, AddsFindsAndDeletesTheProductionAddress) {
  // Added by the namespace helper, not by NetInterface, so it has no context and the delete below
  // must leave it in place.
  ASSERT_TRUE(ns.AddAddress("va", "10.20.0.9/16")) << ns.error();
  uint32_t context = 0;
  bool had = true, added = false, has = false;
  uint32_t first = 0, firstMask = 0;
  ns.Run([&] {
    NetInterface object;
    ASSERT_TRUE(object.SelectByMac(kMacA, false));
    had = object.HasAddress(Ipv4("192.0.2.50"), Ipv4("255.255.255.0"));
    added = object.AddAddress(Ipv4("192.0.2.50"), Ipv4("255.255.255.0"));
    has = object.HasAddress(Ipv4("192.0.2.50"), Ipv4("255.255.255.0"));
    object.GetFirstAddress(first, firstMask);
    context = object.context();
  });
  EXPECT_FALSE(had);
  ASSERT_TRUE(added);
  EXPECT_TRUE(has);
  EXPECT_NE(context, 0u);
  EXPECT_TRUE(KernelHas(indexA, "192.0.2.50", 24));
  EXPECT_EQ(first, Ipv4("10.20.0.9")) << "the lowest address";
  EXPECT_EQ(firstMask, Ipv4("255.255.0.0"));

  bool deleted = false;
  // A new object holding only the context deletes the address through the registry entry that
  // AddAddress made.
  ns.Run([&] { deleted = NetInterface::FromContext(context).DeleteAddedAddress(); });
  ASSERT_TRUE(deleted);
  EXPECT_FALSE(KernelHas(indexA, "192.0.2.50", 24));
  EXPECT_TRUE(KernelHas(indexA, "10.20.0.9", 16)) << "the administrator's address stays";
}

TEST_F(NetInterfaceInNamespace, TheLoopbackInterfaceTakesNoAddressAndStaysUp) {
  const uint32_t lo = ns.IndexOf("lo");
  bool added = true, down = true;
  ns.Run([&] {
    NetInterface object;
    ASSERT_TRUE(object.SelectByMac("00", false));
    // NetInterface's own checks refuse both calls for the loopback interface, and the kernel reads
    // below confirm that nothing changed.
    added = object.AddAddress(Ipv4("192.0.2.51"), Ipv4("255.255.255.0"));
    down = object.SetInterfaceUp(lo, false);
  });
  EXPECT_FALSE(added);
  EXPECT_FALSE(down);
  EXPECT_FALSE(KernelHas(lo, "192.0.2.51", 24));
  EXPECT_TRUE(KernelRow(lo).adminUp);
}

TEST_F(NetInterfaceInNamespace, SwitchesTheInterfaceDownAndUp) {
  bool done = false;
  // Switching va off also makes it non-operational, which the second read checks.
  ns.Run([&] { done = NetInterface().SetInterfaceUp(indexA, false); });
  ASSERT_TRUE(done);
  EXPECT_FALSE(KernelRow(indexA).adminUp);
  EXPECT_EQ(KernelRow(indexA).operStatus, netif::OperStatus::NonOperational);

  ns.Run([&] { done = NetInterface().SetInterfaceUp(indexA, true); });
  ASSERT_TRUE(done);
  EXPECT_TRUE(KernelRow(indexA).adminUp);
}

TEST_F(NetInterfaceInNamespace, ListsAndCountsTheNamespacesInterfaces) {
  std::string text;
  bool listed = false;
  int32_t count = 0;
  ns.Run([&] {
    NetInterface object;
    listed = object.ListInterfaces(text);
    // The namespace has lo, va and vb: three rows, counted as 2.
    count = object.CountInterfaces();
  });
  ASSERT_TRUE(listed);
  // Table order: lo first, then the pair in the order the kernel made them.
  const std::string a = "[ETHERNET] va\t0200000A0001", b = "[ETHERNET] vb\t0200000B0001";
  // Either order of the pair is accepted, and lo's zero address shows as "00".
  EXPECT_TRUE(text == "[LOOPBACK] lo\t00\n" + b + "\n" + a || text == "[LOOPBACK] lo\t00\n" + a + "\n" + b) << text;
  EXPECT_EQ(count, 2);
}

}  // namespace
}  // namespace velmora::net_interface
