// The Source module's workers as the service drives them (created through the registry, settings
// records in, DoEntryPoint on a thread), on real interfaces: veth pairs in a network namespace
// made by the test, and Debian's snmpd serving that namespace's interface and address tables.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/com/activation.h"
#include "platform/netif/netif.h"
#include "plugins/common/plugin_interfaces.h"
#include "plugins/source/settings/tests/record_bytes.h"
#include "plugins/source/source_classes.h"
#include "plugins/source/worker/tests/detection.h"
#include "testsupport/build_paths.h"
#include "testsupport/ipv4.h"
#include "testsupport/netns/network_namespace.h"
#include "testsupport/snmpd/snmpd_server.h"
#include "testsupport/temp_root.h"
#include "tools/setup/module_registration.h"

namespace velmora::source {
namespace {

using testing::Detection;
using testing::LocalRecord;
using testing::SnmpRecord;
using velmora::testing::Ipv4;
using velmora::testing::NetworkNamespace;

// A namespace of the test's own, with Source.so registered under a machine root of its own.
class SourceInNamespace : public ::testing::Test {
 protected:
  // The test is skipped rather than failed when the namespace could not be made. The module is
  // registered under the temporary machine root, which is built before ns.
  void SetUp() override {
    if (!ns.ok()) GTEST_SKIP() << ns.error();
    const auto registered = setup::RegisterModule(velmora::testing::ModulePath("Source.so"));
    ASSERT_TRUE(registered.ok) << registered.message;
  }

  // Creates the worker, hands it the record and runs one detection, all on a thread inside the
  // namespace, as the service's detection thread would.
  Detection Detect(const com::Guid& clsid, const std::vector<uint8_t>& record) {
    // ASSERT inside the lambda returns only from the lambda, so a failed creation leaves d in its
    // default state. ran reports whether the thread ran at all. InitData comes before the record,
    // as a fresh worker would get it.
    Detection d;
    const bool ran = ns.Run([&] {
      com::ComPtr<plugins::IIPSource> worker;
      ASSERT_EQ(com::CreateInstance(clsid, worker), com::S_OK);
      ASSERT_EQ(worker->InitData(), com::S_OK);
      d = testing::DetectWith(*worker.Get(), record);
    });
    EXPECT_TRUE(ran) << ns.error();
    return d;
  }

  velmora::testing::TempMachineRoot root;
  NetworkNamespace ns;
};

// Two veth pairs: va (peer vb) holds two addresses and starts without carrier; vc (peer vd) is up.
class LocalObjInNamespace : public SourceInNamespace {
 protected:
  // The derived setup must stop if the base setup skipped or failed. vb stays down, so va lacks
  // carrier. vc and its peer vd are both up, and the wait makes vc operational before any
  // detection.
  void SetUp() override {
    SourceInNamespace::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(ns.AddVethPair("va", "02:00:00:0a:00:01", "vb", "02:00:00:0b:00:01")) << ns.error();
    ASSERT_TRUE(ns.AddVethPair("vc", "02:00:00:0c:00:01", "vd", "02:00:00:0d:00:01")) << ns.error();
    for (const char* link : {"va", "vc", "vd"}) ASSERT_TRUE(ns.SetLinkUp(link, true)) << ns.error();
    ASSERT_TRUE(ns.WaitForOperState("vc", true)) << ns.error();
    ASSERT_TRUE(ns.AddAddress("va", "10.20.0.9/16")) << ns.error();
    ASSERT_TRUE(ns.AddAddress("va", "192.168.7.20/24")) << ns.error();
    ASSERT_TRUE(ns.AddAddress("vc", "172.30.0.4/24")) << ns.error();
  }

  // Sends a LocalRecord to a fresh local worker inside the namespace.
  Detection Local(const LocalRecord& record) { return Detect(kLocalObjClsid, record.Bytes()); }

  // A fresh read of the kernel's address table.
  bool KernelHas(const char* interface, const char* address, uint8_t prefixLength) {
    const uint32_t index = ns.IndexOf(interface);
    std::vector<netif::Address> rows;
    ns.Run([&] { netif::SystemNetif().ListAddresses(rows); });
    return std::any_of(rows.begin(), rows.end(), [&](const netif::Address& row) {
      return row.index == index && row.address == Ipv4(address) && row.prefixLength == prefixLength;
    });
  }
};

// The MACs of va and vc in upper-case hex with no separators, the form the settings take.
constexpr const char* kMacA = "0200000A0001";
constexpr const char* kMacC = "0200000C0001";

// va is not operational at first, so only the secondary interface vc can answer. Once vb is up and
// va reaches the operational state, the primary interface wins again.
TEST_F(LocalObjInNamespace, ModeZeroTakesTheFirstAddressOfAnOperationalInterface) {
  const LocalRecord primaryOnly{.mode = 0, .primaryMac = kMacA};
  EXPECT_EQ(Local(primaryOnly).result, com::E_FAIL) << "va has no carrier while vb is down";

  const LocalRecord withSecondary{.mode = 0, .primaryMac = kMacA, .useSecondary = 1, .secondaryMac = kMacC};
  Detection d = Local(withSecondary);
  EXPECT_EQ(d.result, com::S_OK);
  EXPECT_EQ(d.address, "172.30.0.4") << "the secondary interface";

  ASSERT_TRUE(ns.SetLinkUp("vb", true) && ns.WaitForOperState("va", true)) << ns.error();
  d = Local(withSecondary);
  EXPECT_EQ(d.result, com::S_OK);
  EXPECT_EQ(d.address, "10.20.0.9") << "the primary interface again, its lower address";
}

TEST_F(LocalObjInNamespace, ModeOneTakesTheFirstAddressMatchingTheFilter) {
  ASSERT_TRUE(ns.SetLinkUp("vb", true) && ns.WaitForOperState("va", true)) << ns.error();
  Detection d = Local({.mode = 1, .primaryMac = kMacA, .filter = "192.168.*.*"});
  EXPECT_EQ(d.result, com::S_OK);
  EXPECT_EQ(d.address, "192.168.7.20");
  d = Local({.mode = 1, .primaryMac = kMacA, .filter = "172.*.*.*"});
  EXPECT_EQ(d.result, com::E_FAIL) << "172.30.0.4 is on another interface";
}

TEST_F(LocalObjInNamespace, ModeTwoAddsTheFixedAddressWhenItIsMissing) {
  ASSERT_TRUE(ns.SetLinkUp("vb", true) && ns.WaitForOperState("va", true)) << ns.error();
  const LocalRecord add{
      .mode = 2, .address = "198.51.100.7", .mask = "255.255.255.0", .addIfMissing = 1, .primaryMac = kMacA};
  Detection d = Local(add);
  EXPECT_EQ(d.result, com::S_OK);
  EXPECT_EQ(d.address, "198.51.100.7");
  EXPECT_TRUE(KernelHas("va", "198.51.100.7", 24));

  d = Local(add);
  EXPECT_EQ(d.address, "198.51.100.7") << "already there: nothing to add, the same answer";
  EXPECT_TRUE(KernelHas("va", "198.51.100.7", 24));

  d = Local({.mode = 2, .address = "198.51.100.8", .mask = "255.255.255.0", .addIfMissing = 0, .primaryMac = kMacA});
  EXPECT_EQ(d.address, "198.51.100.8");
  EXPECT_FALSE(KernelHas("va", "198.51.100.8", 24)) << "not asked to add it";
  EXPECT_TRUE(KernelHas("va", "10.20.0.9", 16)) << "the interface's own addresses stay";
}

// snmpd in the namespace, serving lo, wan0 and lan0 with the test's addresses.
class SnmpObjInNamespace : public SourceInNamespace {
 protected:
  static constexpr const char* kCommunity = "velmora-ro";

  // wan0 and lan0 are the two ends of one veth pair, so both exist inside the namespace. snmpd is
  // started last, after the addresses exist.
  void SetUp() override {
    SourceInNamespace::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(ns.AddVethPair("wan0", "02:00:00:5e:00:01", "lan0", "02:00:00:5e:00:02")) << ns.error();
    for (const char* link : {"wan0", "lan0"}) ASSERT_TRUE(ns.SetLinkUp(link, true)) << ns.error();
    ASSERT_TRUE(ns.AddAddress("wan0", "203.0.113.66/24")) << ns.error();
    ASSERT_TRUE(ns.AddAddress("lan0", "10.9.0.1/24")) << ns.error();
    ASSERT_TRUE(snmpd.Start(kCommunity, &ns)) << snmpd.error();
  }

  // Fills in the snmpd agent and its community, then runs a fresh SNMP worker inside the
  // namespace.
  Detection Snmp(SnmpRecord record) {
    record.agent = snmpd.address();
    record.community = kCommunity;
    return Detect(kSnmpObjClsid, record.Bytes());
  }

  // The position of an interface in the walk of the interface table, which runs by index.
  int32_t PositionOf(const std::string& interface) {
    std::vector<uint32_t> indexes;
    for (const char* name : {"lo", "wan0", "lan0"}) indexes.push_back(ns.IndexOf(name));
    std::sort(indexes.begin(), indexes.end());
    const auto at = std::find(indexes.begin(), indexes.end(), ns.IndexOf(interface));
    return static_cast<int32_t>(at - indexes.begin()) + 1;
  }

  velmora::testing::SnmpdServer snmpd;
};

// As against the fake agent, GET returns the named address, and GETNEXT from the bare column
// returns the table's lowest address.
TEST_F(SnmpObjInNamespace, ModeZeroGetsAnIpAddressObject) {
  Detection d = Snmp({.oid = ".1.3.6.1.2.1.4.20.1.1.203.0.113.66", .mode = 0, .request = 0});
  EXPECT_EQ(d.result, com::S_OK);
  EXPECT_EQ(d.address, "203.0.113.66");

  d = Snmp({.oid = ".1.3.6.1.2.1.4.20.1.1", .mode = 0, .request = 1});
  EXPECT_EQ(d.result, com::S_OK);
  EXPECT_EQ(d.address, "10.9.0.1") << "GETNEXT: the first address of the table";

  d = Snmp({.oid = ".1.3.6.1.2.1.2.1.0", .mode = 0, .request = 0});
  EXPECT_EQ(d.result, com::E_FAIL) << "ifNumber is an integer, not an address";
}

TEST_F(SnmpObjInNamespace, ModeOneSelectsByPosition) {
  Detection d = Snmp({.mode = 1, .selector = 1, .entryNumber = PositionOf("wan0")});
  EXPECT_EQ(d.result, com::S_OK);
  EXPECT_EQ(d.address, "203.0.113.66");
  d = Snmp({.mode = 1, .selector = 1, .entryNumber = PositionOf("lan0")});
  EXPECT_EQ(d.address, "10.9.0.1");
  ASSERT_EQ(PositionOf("lo"), 1);
  EXPECT_EQ(Snmp({.mode = 1, .selector = 1, .entryNumber = 1}).result, com::E_FAIL) << "lo's 127.0.0.1";
}

// Matching is on upper-case hex, so the same MAC in lower case finds nothing.
TEST_F(SnmpObjInNamespace, ModeOneSelectsByMac) {
  Detection d = Snmp({.mac = "0200005E0001", .mode = 1, .selector = 2});
  EXPECT_EQ(d.result, com::S_OK);
  EXPECT_EQ(d.address, "203.0.113.66");
  d = Snmp({.mac = "0200005E0002", .mode = 1, .selector = 2});
  EXPECT_EQ(d.address, "10.9.0.1");
  EXPECT_EQ(Snmp({.mac = "0200005e0001", .mode = 1, .selector = 2}).result, com::E_FAIL) << "lower case";
}

// A record without a description falls back to the worker's own description, Dialer1, which no
// interface here carries.
TEST_F(SnmpObjInNamespace, ModeOneSelectsByDescription) {
  Detection d = Snmp({.description = "lan0", .mode = 1, .selector = 3});
  EXPECT_EQ(d.result, com::S_OK);
  EXPECT_EQ(d.address, "10.9.0.1");
  EXPECT_EQ(Snmp({.mode = 1, .selector = 3}).result, com::E_FAIL) << "no interface is described as Dialer1";
}

}  // namespace
}  // namespace velmora::source
