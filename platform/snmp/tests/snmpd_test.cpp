// The manager against Debian's snmpd, started by the test: on this machine's loopback, and inside
// a network namespace whose interfaces and addresses the test made.

#include <gtest/gtest.h>

#include <map>

#include "platform/netif/netif.h"
#include "platform/snmp/snmp_client.h"
#include "testsupport/ipv4.h"
#include "testsupport/netns/network_namespace.h"
#include "testsupport/snmpd/snmpd_server.h"

namespace velmora::snmp {
namespace {

using velmora::testing::NetworkNamespace;
using velmora::testing::SnmpdServer;

// Column identifiers without an instance part. Get adds the instance with WithAddress, and GetNext
// or Walk use them as they are.
const Oid kIfNumber{1, 3, 6, 1, 2, 1, 2, 1, 0};
const Oid kIfIndex{1, 3, 6, 1, 2, 1, 2, 2, 1, 1};
const Oid kIfDescr{1, 3, 6, 1, 2, 1, 2, 2, 1, 2};
const Oid kIfPhysAddress{1, 3, 6, 1, 2, 1, 2, 2, 1, 6};
const Oid kIpAdEntAddr{1, 3, 6, 1, 2, 1, 4, 20, 1, 1};
const Oid kIpAdEntIfIndex{1, 3, 6, 1, 2, 1, 4, 20, 1, 2};

constexpr const char* kCommunity = "velmora-ro";

using velmora::testing::Ipv4;

Oid WithAddress(Oid base, const char* address) {
  const uint32_t value = ntohl(Ipv4(address));
  for (int shift = 24; shift >= 0; shift -= 8) base.push_back((value >> shift) & 0xFF);
  return base;
}

TEST(Snmpd, GetsTheLoopbackAddressOnThisMachine) {
  SnmpdServer snmpd;
  ASSERT_TRUE(snmpd.Start(kCommunity)) << snmpd.error();
  const Agent agent(snmpd.address(), kCommunity);
  Response response;
  ASSERT_EQ(agent.Get({WithAddress(kIpAdEntAddr, "127.0.0.1")}, response), Status::Ok);
  uint32_t address = 0;
  ASSERT_TRUE(response.bindings[0].value.AsIpv4(address));
  EXPECT_EQ(address, Ipv4("127.0.0.1"));

  // Short options, so the request the agent ignores ends quickly as NoAnswer instead of holding up
  // the test.
  const Agent stranger(snmpd.address(), "not-the-community", AgentOptions{std::chrono::milliseconds(200), 1});
  EXPECT_EQ(stranger.Get({kIfNumber}, response), Status::NoAnswer) << "a wrong community gets no answer";
}

// snmpd inside a namespace with lo and a veth pair holding the test's addresses.
class SnmpdInNamespace : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skips rather than fails where no network namespace can be made.
    if (!ns.ok()) GTEST_SKIP() << ns.error();
    // The fixed MAC of wan0 is what the interface-table walk later searches for.
    ASSERT_TRUE(ns.AddVethPair("wan0", "02:00:00:5e:00:01", "lan0", "02:00:00:5e:00:02")) << ns.error();
    for (const char* link : {"wan0", "lan0"}) ASSERT_TRUE(ns.SetLinkUp(link, true)) << ns.error();
    ASSERT_TRUE(ns.AddAddress("wan0", "203.0.113.66/24")) << ns.error();
    ASSERT_TRUE(ns.AddAddress("lan0", "10.9.0.1/24")) << ns.error();
    // snmpd starts last, after the links and addresses are in place, and runs inside the
    // namespace.
    ASSERT_TRUE(snmpd.Start(kCommunity, &ns)) << snmpd.error();
  }

  // Runs `code` with an agent for the namespace's snmpd, from inside the namespace.
  void WithAgent(const std::function<void(const Agent&)>& code) {
    // The agent is built inside ns.Run so its socket belongs to the namespace. An ASSERT failing
    // inside `code` returns only from this helper, not from the test body.
    ASSERT_TRUE(ns.Run([&] { code(Agent(snmpd.address(), kCommunity)); })) << ns.error();
  }

  NetworkNamespace ns;
  SnmpdServer snmpd;
};

TEST_F(SnmpdInNamespace, GetsAnIpAddressAndTheInterfaceCount) {
  WithAgent([&](const Agent& agent) {
    Response response;
    ASSERT_EQ(agent.Get({WithAddress(kIpAdEntAddr, "203.0.113.66"), kIfNumber}, response), Status::Ok);
    uint32_t address = 0;
    ASSERT_TRUE(response.bindings[0].value.AsIpv4(address));
    EXPECT_EQ(address, Ipv4("203.0.113.66"));
    EXPECT_EQ(response.bindings[1].value.type, asn::kInteger);
    // ifNumber counts every interface of the namespace, loopback included.
    EXPECT_EQ(response.bindings[1].value.integer, 3) << "lo, wan0, lan0";
    EXPECT_FALSE(response.bindings[1].value.AsIpv4(address));

    // A Get for an instance the agent lacks comes back as an agent error, not as a missing answer.
    EXPECT_EQ(agent.Get({WithAddress(kIpAdEntAddr, "198.51.100.1")}, response), Status::AgentError)
        << "an address the agent does not have";
  });
}

TEST_F(SnmpdInNamespace, GetNextOnTheAddressColumnGivesTheFirstAddress) {
  WithAgent([&](const Agent& agent) {
    Response response;
    ASSERT_EQ(agent.GetNext({kIpAdEntAddr}, response), Status::Ok);
    uint32_t address = 0;
    ASSERT_TRUE(response.bindings[0].value.AsIpv4(address));
    EXPECT_EQ(address, Ipv4("10.9.0.1")) << "the table is ordered by address";
  });
}

TEST_F(SnmpdInNamespace, WalksTheAddressTable) {
  std::map<uint32_t, uint32_t> kernel;  // address -> interface index
  // The kernel's view, read inside the namespace, is the reference the walk is compared against:
  // loopback, wan0 and lan0 addresses.
  ns.Run([&] {
    std::vector<netif::Address> rows;
    ASSERT_TRUE(netif::SystemNetif().ListAddresses(rows));
    for (const auto& row : rows) kernel[row.address] = row.index;
  });
  ASSERT_EQ(kernel.size(), 3u);

  std::map<uint32_t, uint32_t> walked;
  WalkEnd end = WalkEnd::LocalError;
  WithAgent([&](const Agent& agent) {
    // Both columns advance together, so each row pairs an address with its interface index.
    end = Walk(agent, {kIpAdEntAddr, kIpAdEntIfIndex}, [&](size_t, const std::vector<VarBind>* row) {
      // The callback ends the walk by returning false, either on a null row or once the first
      // column leaves the address subtree. That is why the walk ends as Stopped.
      if (row == nullptr || !InSubtree(kIpAdEntAddr, (*row)[0].oid)) return false;
      uint32_t address = 0;
      EXPECT_TRUE((*row)[0].value.AsIpv4(address));
      EXPECT_EQ((*row)[1].value.type, asn::kInteger);
      walked[address] = static_cast<uint32_t>((*row)[1].value.integer);
      return true;
    });
  });
  // Stopped means the callback chose to end the walk, rather than the walk failing.
  EXPECT_EQ(end, WalkEnd::Stopped);
  EXPECT_EQ(walked, kernel);
}

TEST_F(SnmpdInNamespace, WalksTheInterfaceTableAndFindsAnInterfaceByItsAddress) {
  struct Row {
    size_t position;
    int64_t index;
    std::string description;
    std::vector<uint8_t> physical;
  };
  std::vector<Row> rows;
  WithAgent([&](const Agent& agent) {
    const WalkEnd end = Walk(agent, {kIfIndex, kIfDescr, kIfPhysAddress},
                             [&](size_t request, const std::vector<VarBind>* row) {
                               if (row == nullptr || !InSubtree(kIfIndex, (*row)[0].oid)) return false;
                               // The description bytes become a string; the physical address stays
                               // raw bytes for comparing with the MAC.
                               rows.push_back({request, (*row)[0].value.integer,
                                               std::string((*row)[1].value.bytes.begin(), (*row)[1].value.bytes.end()),
                                               (*row)[2].value.bytes});
                               return true;
                             });
    EXPECT_EQ(end, WalkEnd::Stopped);
  });
  ASSERT_EQ(rows.size(), 3u);
  const std::vector<uint8_t> wanMac{0x02, 0x00, 0x00, 0x5E, 0x00, 0x01};
  // Finds wan0 by the MAC set in SetUp rather than by position, since only loopback's position is
  // checked.
  const auto wan = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.physical == wanMac; });
  ASSERT_NE(wan, rows.end());
  EXPECT_EQ(wan->description, "wan0");
  EXPECT_EQ(static_cast<uint32_t>(wan->index), ns.IndexOf("wan0"));
  EXPECT_EQ(rows[0].description, "lo");
  // The first row arrived with position 1, so the callback's first argument counts from 1.
  EXPECT_EQ(rows[0].position, 1u);
}

}  // namespace
}  // namespace velmora::snmp
