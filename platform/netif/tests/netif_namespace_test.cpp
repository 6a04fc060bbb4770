// The rtnetlink layer against the kernel, inside network namespaces made by the test.

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <optional>

#include "platform/netif/gratuitous_arp.h"
#include "platform/netif/netif.h"
#include "testsupport/ipv4.h"
#include "testsupport/netns/arp_capture.h"
#include "testsupport/netns/network_namespace.h"

namespace velmora::netif {
namespace {

using velmora::testing::NetworkNamespace;

using velmora::testing::Ipv4;

// Each test gets its own namespace holding a veth pair va/vb with fixed hardware addresses, so the
// rows and packets it checks come only from these two ends and lo.
class NetifInNamespace : public ::testing::Test {
 protected:
  void SetUp() override {
    // When the namespace could not be made, the test is skipped with the reason ns gives, instead
    // of failing.
    if (!ns.ok()) GTEST_SKIP() << ns.error();
    ASSERT_TRUE(ns.AddVethPair("va", "02:00:00:00:0a:01", "vb", "02:00:00:00:0b:01")) << ns.error();
    indexA = ns.IndexOf("va");
    indexB = ns.IndexOf("vb");
    // An index of 0 means IndexOf did not find the name. Index 0 is also used below as an
    // interface that cannot be changed.
    ASSERT_NE(indexA, 0u);
    ASSERT_NE(indexB, 0u);
  }

  std::vector<Interface> Interfaces() {
    std::vector<Interface> rows;
    bool ok = false;
    // The call runs inside ns.Run so that the rtnetlink query sees the namespace's interfaces and
    // not the host's.
    ns.Run([&] { ok = SystemNetif().ListInterfaces(rows); });
    EXPECT_TRUE(ok);
    return rows;
  }

  Interface Row(uint32_t index) {
    Interface row;
    bool ok = false;
    ns.Run([&] { ok = SystemNetif().GetInterface(index, row); });
    EXPECT_TRUE(ok) << "interface " << index;
    return row;
  }

  std::vector<Address> AddressesOf(uint32_t index) {
    std::vector<Address> rows;
    bool ok = false;
    ns.Run([&] { ok = SystemNetif().ListAddresses(rows); });
    EXPECT_TRUE(ok);
    // ListAddresses returns every interface's addresses, so the rows are filtered to the one index
    // asked for.
    std::erase_if(rows, [index](const Address& row) { return row.index != index; });
    return rows;
  }

  NetworkNamespace ns;
  uint32_t indexA = 0;
  uint32_t indexB = 0;
};

TEST_F(NetifInNamespace, ListsTheNamespacesInterfacesWithTheirAddressesAndTypes) {
  const auto rows = Interfaces();
  ASSERT_EQ(rows.size(), 3u) << "lo and the veth pair, nothing of the host";
  EXPECT_EQ(rows[0].name, "lo");
  EXPECT_EQ(rows[0].type, iftype::kLoopback);
  EXPECT_TRUE(rows[0].loopback);
  // The loopback interface reports six zero bytes as its hardware address.
  EXPECT_EQ(rows[0].hardwareAddress, std::vector<uint8_t>(6, 0));
  EXPECT_EQ(rows[0].operStatus, OperStatus::Operational);

  const auto a = std::find_if(rows.begin(), rows.end(), [](const Interface& r) { return r.name == "va"; });
  ASSERT_NE(a, rows.end());
  EXPECT_EQ(a->index, indexA);
  EXPECT_EQ(a->type, iftype::kEthernet);
  EXPECT_EQ(a->hardwareAddress, (std::vector<uint8_t>{0x02, 0, 0, 0, 0x0A, 0x01}));
  EXPECT_FALSE(a->adminUp);
  // A veth end that has not been brought up is down by administration, and this maps to
  // NonOperational.
  EXPECT_EQ(a->operStatus, OperStatus::NonOperational);

  Interface none;
  // found starts as true, so a false result proves that GetInterface set it for the unknown index
  // 9999.
  bool found = true;
  ns.Run([&] { found = SystemNetif().GetInterface(9999, none); });
  EXPECT_FALSE(found);
}

TEST_F(NetifInNamespace, OperationalOnlyWhileThePeerIsUp) {
  ASSERT_TRUE(ns.SetLinkUp("va", true)) << ns.error();
  EXPECT_TRUE(Row(indexA).adminUp);
  // va is up by administration but has no carrier while its peer vb is down, which maps to
  // Disconnected, not NonOperational.
  EXPECT_EQ(Row(indexA).operStatus, OperStatus::Disconnected) << "peer down: no carrier";

  // va's operational state follows vb's. Waiting for that state before reading the row keeps the
  // check from depending on timing.
  ASSERT_TRUE(ns.SetLinkUp("vb", true) && ns.WaitForOperState("va", true)) << ns.error();
  EXPECT_EQ(Row(indexA).operStatus, OperStatus::Operational);

  ASSERT_TRUE(ns.SetLinkUp("vb", false) && ns.WaitForOperState("va", false)) << ns.error();
  EXPECT_EQ(Row(indexA).operStatus, OperStatus::Disconnected);
}

TEST_F(NetifInNamespace, AddsAndDeletesAnAddress) {
  const uint32_t address = Ipv4("192.0.2.77");
  ChangeResult added{-1};
  ns.Run([&] { added = SystemNetif().AddAddress(indexA, address, 24); });
  ASSERT_TRUE(added) << added.Text();
  auto rows = AddressesOf(indexA);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].address, address);
  EXPECT_EQ(rows[0].prefixLength, 24);
  EXPECT_TRUE(rows[0].addedHere) << "the kernel keeps this system's mark with the address";
  EXPECT_TRUE(AddressesOf(indexB).empty());
  const auto shown = ns.RunProgram({velmora::testing::IpProgram(), "-4", "-o", "address", "show", "dev", "va"});
  EXPECT_NE(shown.out.find("inet 192.0.2.77/24 brd 192.0.2.255"), std::string::npos) << shown.out;
  // An address set otherwise carries no mark.
  ASSERT_TRUE(ns.AddAddress("vb", "192.0.2.78/24")) << ns.error();
  rows = AddressesOf(indexB);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0].addedHere);

  // The kernel's answer says why a change was refused.
  ChangeResult again;
  ns.Run([&] { again = SystemNetif().AddAddress(indexA, address, 24); });
  EXPECT_FALSE(again) << "an address already there is not added (or replaced) again";
  // "File exists" is the system text for EEXIST. Add requests carry NLM_F_EXCL, so the kernel
  // refuses an address that is already there.
  EXPECT_EQ(again.Text(), "File exists");

  ChangeResult deleted{-1};
  ns.Run([&] { deleted = SystemNetif().DeleteAddress(indexA, address, 24); });
  ASSERT_TRUE(deleted) << deleted.Text();
  EXPECT_TRUE(AddressesOf(indexA).empty());

  ChangeResult deletedTwice;
  ns.Run([&] { deletedTwice = SystemNetif().DeleteAddress(indexA, address, 24); });
  EXPECT_FALSE(deletedTwice);
  // Deleting an address that is gone gives EADDRNOTAVAIL, whose system text is shown.
  EXPECT_EQ(deletedTwice.Text(), "Cannot assign requested address");
}

TEST_F(NetifInNamespace, ChangesOfUnknownInterfacesFail) {
  ChangeResult result;
  ns.Run([&] { result = SystemNetif().AddAddress(9999, Ipv4("192.0.2.1"), 24); });
  EXPECT_FALSE(result);
  // An index with no interface gives ENODEV.
  EXPECT_EQ(result.Text(), "No such device");
  ns.Run([&] { result = SystemNetif().SetAdminUp(9999, true); });
  EXPECT_FALSE(result);
  // Index 0 names no interface, so it is refused as well.
  ns.Run([&] { result = SystemNetif().SetAdminUp(0, true); });
  EXPECT_FALSE(result);
}

TEST_F(NetifInNamespace, SwitchesAnInterfaceDownAndUp) {
  ChangeResult done{-1};
  ns.Run([&] { done = SystemNetif().SetAdminUp(indexB, true); });
  ASSERT_TRUE(done);
  EXPECT_TRUE(Row(indexB).adminUp);
  auto shown = ns.RunProgram({velmora::testing::IpProgram(), "-o", "link", "show", "dev", "vb"});
  EXPECT_NE(shown.out.find("MULTICAST,UP"), std::string::npos) << shown.out;

  ns.Run([&] { done = SystemNetif().SetAdminUp(indexB, false); });
  ASSERT_TRUE(done);
  EXPECT_FALSE(Row(indexB).adminUp);
  // Once the interface is down by administration it is NonOperational, even though vb's peer may
  // still have carrier.
  EXPECT_EQ(Row(indexB).operStatus, OperStatus::NonOperational);
  shown = ns.RunProgram({velmora::testing::IpProgram(), "-o", "link", "show", "dev", "vb"});
  EXPECT_NE(shown.out.find("state DOWN"), std::string::npos) << shown.out;
}

// The announcement reaches the other end of the link: three gratuitous requests and three
// gratuitous replies from the interface's own hardware address, each naming the address as
// sender and target. The loopback interface has no hardware address to announce from.
TEST_F(NetifInNamespace, AnnouncesAnAddressToTheLink) {
  ASSERT_TRUE(ns.SetLinkUp("va", true) && ns.SetLinkUp("vb", true)) << ns.error();
  // The capture listens on vb, the far end of the link, so it hears only what actually crossed the
  // link from va.
  velmora::testing::ArpCapture capture(ns, "vb");
  ASSERT_TRUE(capture.ok());
  const uint32_t address = Ipv4("10.9.0.100");
  bool sent = false;
  ns.Run([&] { sent = SystemNetif().AnnounceAddress(indexA, address); });
  ASSERT_TRUE(sent);
  // Each round sends one request and one reply, so the capture waits for twice the number of
  // rounds, or until 5 seconds pass.
  const auto heard = capture.Announcements(address, 2 * kGratuitousArpRounds, std::chrono::seconds(5));
  ASSERT_EQ(heard.size(), static_cast<size_t>(2 * kGratuitousArpRounds));
  const HardwareAddress va = {0x02, 0, 0, 0, 0x0a, 0x01};
  size_t requests = 0;
  for (const auto& arp : heard) {
    EXPECT_EQ(arp.senderHardware, va);
    if (arp.operation == kArpRequest) {
      ++requests;
      // A gratuitous request leaves the target hardware address all zero. The reply repeats the
      // sender's own address there.
      EXPECT_EQ(arp.targetHardware, HardwareAddress{});
    } else {
      EXPECT_EQ(arp.operation, kArpReply);
      EXPECT_EQ(arp.targetHardware, va);
    }
  }
  EXPECT_EQ(requests, static_cast<size_t>(kGratuitousArpRounds));

  bool loopback = true;
  // lo's hardware address is all zero, so there is nothing to announce from and the call reports
  // failure.
  ns.Run([&] { loopback = SystemNetif().AnnounceAddress(ns.IndexOf("lo"), address); });
  EXPECT_FALSE(loopback);
}
}  // namespace
// A probe from one end is answered by the machine that holds the address (here the kernel, for
// the address of the other end), with a reply to the prober's hardware address that the prober's
// watch hears.
TEST_F(NetifInNamespace, AProbeIsAnsweredByTheHolderOfTheAddress) {
  ASSERT_TRUE(ns.SetLinkUp("va", true) && ns.SetLinkUp("vb", true)) << ns.error();
  ASSERT_TRUE(ns.WaitForOperState("va", true)) << ns.error();
  // Once the address is on vb, the kernel at vb owns it and answers the probe that va sends.
  ASSERT_TRUE(ns.AddAddress("vb", "10.9.0.100/24")) << ns.error();
  std::unique_ptr<ArpWatch> watch;
  // The watch is opened before the probe is sent, so the reply cannot arrive before anything is
  // listening.
  ns.Run([&] { watch = SystemNetif().WatchArp(indexA); });
  ASSERT_TRUE(watch);
  const uint32_t address = Ipv4("10.9.0.100");
  bool sent = false;
  ns.Run([&] { sent = SystemNetif().ProbeAddress(indexA, address); });
  ASSERT_TRUE(sent);
  const HardwareAddress va = {0x02, 0, 0, 0, 0x0a, 0x01};
  std::optional<HeardArp> answer;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!answer && std::chrono::steady_clock::now() < end) {
    pollfd p{watch->Handle(), POLLIN, 0};
    // poll waits at most 100 ms each time. A timeout or an error simply loops again, until the
    // 5-second deadline ends the wait.
    if (::poll(&p, 1, 100) <= 0) continue;
    for (const auto& arp : watch->Take()) {
      // Only a reply whose sender is the probed address counts. Other ARP traffic on the link is
      // ignored.
      if (arp.operation == kArpReply && arp.sender == address) answer = arp;
    }
  }
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->targetHardware, va);
  // The answer comes from vb's hardware address and is sent to va's.
  EXPECT_EQ(answer->senderHardware, (HardwareAddress{0x02, 0, 0, 0, 0x0b, 0x01}));
}

// The watch hears what the other end of the link says, and not what this machine sends itself.
TEST_F(NetifInNamespace, TheArpWatchHearsTheLinkButNotItsOwnAnnouncements) {
  ASSERT_TRUE(ns.SetLinkUp("va", true) && ns.SetLinkUp("vb", true)) << ns.error();
  ASSERT_TRUE(ns.WaitForOperState("va", true)) << ns.error();
  std::unique_ptr<ArpWatch> watch;
  ns.Run([&] { watch = SystemNetif().WatchArp(indexA); });
  ASSERT_TRUE(watch);
  const uint32_t address = Ipv4("10.9.0.100");
  bool sent = false;
  ns.Run(
      [&] { sent = SystemNetif().AnnounceAddress(indexA, address) && SystemNetif().AnnounceAddress(indexB, address); });
  ASSERT_TRUE(sent);
  const HardwareAddress vb = {0x02, 0, 0, 0, 0x0b, 0x01};
  std::vector<HeardArp> heard;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The loop stops at the count that vb alone sends. If any of va's own packets were heard first,
  // the sender check below fails.
  while (heard.size() < 2 * kGratuitousArpRounds && std::chrono::steady_clock::now() < end) {
    pollfd p{watch->Handle(), POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    for (const auto& arp : watch->Take()) heard.push_back(arp);
  }
  ASSERT_EQ(heard.size(), static_cast<size_t>(2 * kGratuitousArpRounds));
  for (const auto& arp : heard) {
    EXPECT_EQ(arp.senderHardware, vb);
    EXPECT_TRUE(arp.Announces(address));
  }
}

}  // namespace velmora::netif
