// LocalObj over a fake interface table: the three modes, the secondary interface, and the
// addresses it refuses to report.

#include "plugins/source/worker/local_obj.h"

#include <gtest/gtest.h>

#include "platform/netif/fake_netif.h"
#include "plugins/source/settings/tests/record_bytes.h"
#include "plugins/source/worker/tests/detection.h"
#include "testsupport/ipv4.h"

namespace velmora::source {
namespace {

using netif::OperStatus;
using testing::Detection;
using testing::LocalRecord;
using velmora::testing::Ipv4;

// Interface indices in the fake table; fake.Changes() names them, so "add 2 ..." means eth0.
constexpr uint32_t kLo = 1, kEth0 = 2, kEth1 = 3, kEth2 = 4, kPpp = 5;
constexpr const char* kEth0Mac = "0200000000A1";
constexpr const char* kEth1Mac = "0200000000B2";  // no carrier
constexpr const char* kEth2Mac = "0200000000C3";

class LocalObjTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Add(kLo, netif::iftype::kLoopback, "lo", std::vector<uint8_t>(6, 0), OperStatus::Operational);
    Add(kEth0, netif::iftype::kEthernet, "eth0", {0x02, 0, 0, 0, 0, 0xA1}, OperStatus::Operational);
    Add(kEth1, netif::iftype::kEthernet, "eth1", {0x02, 0, 0, 0, 0, 0xB2}, OperStatus::Disconnected);
    Add(kEth2, netif::iftype::kEthernet, "eth2", {0x02, 0, 0, 0, 0, 0xC3}, OperStatus::Operational);
    Add(kPpp, netif::iftype::kPpp, "ppp0", {}, OperStatus::Operational);
    fake.AddAddressRow({kLo, Ipv4("127.0.0.1"), 8});
    fake.AddAddressRow({kEth0, Ipv4("192.168.1.20"), 24});
    fake.AddAddressRow({kEth0, Ipv4("10.0.0.5"), 8});
    fake.AddAddressRow({kEth1, Ipv4("172.16.0.9"), 16});
    fake.AddAddressRow({kEth2, Ipv4("203.0.113.10"), 24});
    fake.AddAddressRow({kPpp, Ipv4("198.51.100.9"), 32});
    // LocalObj is created over the fake, so every table read and address change goes to it.
    ASSERT_EQ(com::CreateComObject<LocalObj>(plugins::IIPSource::kIid, source.PutVoid(), fake), com::S_OK);
  }

  void Add(uint32_t index, uint32_t type, const char* name, std::vector<uint8_t> mac, OperStatus status) {
    netif::Interface row;
    row.index = index;
    row.type = type;
    row.name = row.description = name;
    row.hardwareAddress = std::move(mac);
    row.operStatus = status;
    row.adminUp = true;
    // The loopback and point-to-point flags follow from the type, so no row can contradict itself.
    row.loopback = type == netif::iftype::kLoopback;
    row.pointToPoint = type == netif::iftype::kPpp;
    fake.AddInterface(row);
  }

  Detection Detect() { return testing::Detect(*source.Get()); }
  Detection DetectWith(const LocalRecord& record) { return testing::DetectWith(*source.Get(), record.Bytes()); }

  netif::FakeNetif fake;
  com::ComPtr<plugins::IIPSource> source;
};

struct ModeCase {
  const char* name;
  LocalRecord record;
  const char* address;  // nullptr: the detection fails
};

// Makes gtest print a failing case by its name rather than by its record bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class LocalObjModes : public LocalObjTest, public ::testing::WithParamInterface<ModeCase> {};

// A failing case also checks that the out text, which starts empty, is still empty.
TEST_P(LocalObjModes, Detect) {
  const Detection d = DetectWith(GetParam().record);
  if (GetParam().address == nullptr) {
    EXPECT_EQ(d.result, com::E_FAIL) << d.address;
    EXPECT_EQ(d.address, "") << "the out text stays untouched";
  } else {
    EXPECT_EQ(d.result, com::S_OK);
    EXPECT_EQ(d.address, GetParam().address);
  }
}

// Mode 0 takes the lowest address of the interface and mode 1 the first address passing the
// filter. Mode 2 answers the fixed address but still needs a usable interface. The secondary MAC
// is tried only when useSecondary is 1 and the primary gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, LocalObjModes,
    ::testing::Values(
        ModeCase{"first_address_is_the_lowest", {.mode = 0, .primaryMac = kEth0Mac}, "10.0.0.5"},
        ModeCase{"lower_case_mac", {.mode = 0, .primaryMac = "0200000000a1"}, "10.0.0.5"},
        ModeCase{"filter", {.mode = 1, .primaryMac = kEth0Mac, .filter = "192.168.*.*"}, "192.168.1.20"},
        ModeCase{"filter_of_two_parts", {.mode = 1, .primaryMac = kEth0Mac, .filter = "10.*"}, "10.0.0.5"},
        ModeCase{"filter_of_five_parts", {.mode = 1, .primaryMac = kEth0Mac, .filter = "192.168.1.20.7"},
                 "192.168.1.20"},
        ModeCase{"filter_matching_nothing", {.mode = 1, .primaryMac = kEth0Mac, .filter = "172.*.*.*"}, nullptr},
        ModeCase{"no_filter_matches_any", {.mode = 1, .primaryMac = kEth0Mac}, "10.0.0.5"},
        ModeCase{"fixed_address",
                 {.mode = 2, .address = "198.51.100.7", .mask = "255.255.255.0", .primaryMac = kEth0Mac},
                 "198.51.100.7"},
        ModeCase{"unknown_mode", {.mode = 3, .primaryMac = kEth0Mac}, nullptr},
        ModeCase{"primary_without_carrier", {.mode = 0, .primaryMac = kEth1Mac}, nullptr},
        ModeCase{"secondary_when_primary_has_no_carrier",
                 {.mode = 0, .primaryMac = kEth1Mac, .useSecondary = 1, .secondaryMac = kEth2Mac}, "203.0.113.10"},
        ModeCase{"secondary_not_asked_for",
                 {.mode = 0, .primaryMac = kEth1Mac, .useSecondary = 0, .secondaryMac = kEth2Mac}, nullptr},
        ModeCase{"primary_first",
                 {.mode = 0, .primaryMac = kEth0Mac, .useSecondary = 1, .secondaryMac = kEth2Mac}, "10.0.0.5"},
        ModeCase{"fixed_address_needs_an_interface",
                 {.mode = 2, .address = "198.51.100.7", .mask = "255.255.255.0", .primaryMac = kEth1Mac}, nullptr},
        ModeCase{"unknown_mac", {.mode = 0, .primaryMac = "020000000099"}, nullptr},
        ModeCase{"malformed_mac", {.mode = 0, .primaryMac = "0200000000A"}, nullptr},
        // Never given an interface: an empty MAC text does not fall back to the loopback interface.
        ModeCase{"no_interface_given", {.mode = 0}, nullptr},
        ModeCase{"fixed_address_without_interface",
                 {.mode = 2, .address = "198.51.100.7", .mask = "255.255.255.0"}, nullptr},
        ModeCase{"empty_primary_then_secondary", {.mode = 0, .useSecondary = 1, .secondaryMac = kEth2Mac},
                 "203.0.113.10"},
        ModeCase{"empty_secondary", {.mode = 0, .primaryMac = kEth1Mac, .useSecondary = 1}, nullptr},
        // Addresses that are never reported.
        ModeCase{"loopback_interface", {.mode = 0, .primaryMac = "00"}, nullptr},
        ModeCase{"fixed_zero_address", {.mode = 2, .primaryMac = kEth0Mac}, nullptr},
        ModeCase{"fixed_loopback_address", {.mode = 2, .address = "127.0.0.5", .primaryMac = kEth0Mac}, nullptr}),
    [](const auto& tc) { return tc.param.name; });

// The second Detect reuses the stored settings and adds nothing, since eth0 now has the address.
TEST_F(LocalObjTest, AddsTheFixedAddressOnlyWhenTheInterfaceLacksIt) {
  const LocalRecord record{
      .mode = 2, .address = "198.51.100.7", .mask = "255.255.255.0", .addIfMissing = 1, .primaryMac = kEth0Mac};
  EXPECT_EQ(DetectWith(record).address, "198.51.100.7");
  EXPECT_EQ(fake.Changes(), std::vector<std::string>{"add 2 198.51.100.7/24"});
  EXPECT_EQ(Detect().address, "198.51.100.7");
  EXPECT_EQ(fake.Changes().size(), 1u) << "added once";
}

TEST_F(LocalObjTest, LeavesTheInterfaceAloneWhenNotAskedOrUnable) {
  const LocalRecord cases[] = {
      {.mode = 2, .address = "198.51.100.7", .mask = "255.255.255.0", .addIfMissing = 0, .primaryMac = kEth0Mac},
      {.mode = 2, .address = "198.51.100.7", .mask = "0.0.0.0", .addIfMissing = 1, .primaryMac = kEth0Mac},
      {.mode = 2, .address = "192.168.1.20", .mask = "255.255.255.0", .addIfMissing = 1, .primaryMac = kEth0Mac},
      {.mode = 2, .address = "0.0.0.0", .mask = "255.255.255.0", .addIfMissing = 1, .primaryMac = kEth0Mac},
      {.mode = 2, .address = "127.0.0.9", .mask = "255.0.0.0", .addIfMissing = 1, .primaryMac = kEth0Mac},
  };
  for (const LocalRecord& record : cases) {
    // InitData between cases keeps one record's settings from carrying into the next.
    source->InitData();
    DetectWith(record);
    EXPECT_EQ(fake.Changes(), std::vector<std::string>{}) << record.address << "/" << record.mask;
  }
}

// The addition is attempted and fails, yet the detection still reports the fixed address.
TEST_F(LocalObjTest, AFailedAdditionStillAnswersTheFixedAddress) {
  fake.FailChanges(true);
  const Detection d = DetectWith(
      {.mode = 2, .address = "198.51.100.7", .mask = "255.255.255.0", .addIfMissing = 1, .primaryMac = kEth0Mac});
  EXPECT_EQ(d.result, com::S_OK);
  EXPECT_EQ(d.address, "198.51.100.7");
  EXPECT_EQ(fake.Changes(), std::vector<std::string>{"add 2 198.51.100.7/24"});
}

// The settings stay good; only the table read fails after them.
TEST_F(LocalObjTest, AnUnreadableTableFailsTheDetection) {
  DetectWith({.mode = 0, .primaryMac = kEth0Mac});
  fake.FailReads(true);
  EXPECT_EQ(Detect().result, com::E_FAIL);
}

// An I4, a cut record and an empty Variant each return S_OK but leave the first settings in place.
TEST_F(LocalObjTest, OnlyAWholeSettingsRecordChangesTheSettings) {
  ASSERT_EQ(DetectWith({.mode = 0, .primaryMac = kEth0Mac}).address, "10.0.0.5");

  EXPECT_EQ(source->SetData(com::Variant::I4(7)), com::S_OK);
  auto cut = LocalRecord{.mode = 0, .primaryMac = kEth2Mac}.Bytes();
  cut.resize(79);
  EXPECT_EQ(source->SetData(plugins::SettingsToVariant(cut)), com::S_OK);
  EXPECT_EQ(source->SetData(com::Variant{}), com::S_OK);

  EXPECT_EQ(Detect().address, "10.0.0.5") << "still the first settings";
}

TEST_F(LocalObjTest, FilterOctetsNotGivenKeepTheirValueUntilInitData) {
  ASSERT_EQ(DetectWith({.mode = 1, .primaryMac = kEth0Mac, .filter = "192.168.1.*"}).address, "192.168.1.20");
  // Octets 2 and 3 still ask for 168 and 1, which no address beginning with 10 has.
  EXPECT_EQ(DetectWith({.mode = 1, .primaryMac = kEth0Mac, .filter = "10.*"}).result, com::E_FAIL);
  ASSERT_EQ(source->InitData(), com::S_OK);
  EXPECT_EQ(DetectWith({.mode = 1, .primaryMac = kEth0Mac, .filter = "10.*"}).address, "10.0.0.5");
}

TEST_F(LocalObjTest, InitDataForgetsTheSettings) {
  ASSERT_EQ(DetectWith({.mode = 0, .primaryMac = kEth0Mac}).result, com::S_OK);
  ASSERT_EQ(source->InitData(), com::S_OK);
  EXPECT_EQ(Detect().result, com::E_FAIL);
}

// The id is 2, the error text is cleared even when it held text, the proxy is accepted, and a null
// out pointer gives E_POINTER.
TEST_F(LocalObjTest, AnswersItsIdAndAnEmptyErrorText) {
  int32_t id = 0;
  EXPECT_EQ(source->GetID(&id), com::S_OK);
  EXPECT_EQ(id, 2);
  std::string text = "left over";
  EXPECT_EQ(source->GetErrorMessage(&text), com::S_OK);
  EXPECT_EQ(text, "");
  EXPECT_EQ(source->SetProxy("proxy:8080"), com::S_OK);
  EXPECT_EQ(source->DoEntryPoint(nullptr), com::E_POINTER);
  com::ComPtr<ILocalObj> own;
  // Reached through As, the own interface proves it is the class's default interface.
  EXPECT_EQ(source.As(own), com::S_OK) << "the default interface";
}

}  // namespace
}  // namespace velmora::source
