// NetInterface over the fake interface table.

#include "plugins/common/net_interface/net_interface.h"

#include <gtest/gtest.h>

#include "platform/netif/fake_netif.h"
#include "testsupport/ipv4.h"

namespace velmora::net_interface {
namespace {

using netif::OperStatus;
using Strings = std::vector<std::string>;

using velmora::testing::Ipv4;

// Interface indexes of the four fixture rows; kWifi is the row added as eth1, an Ethernet card
// without carrier.
constexpr uint32_t kLo = 1, kEth = 2, kWifi = 3, kPpp = 4;

// A machine with the loopback interface, two Ethernet cards (the second without carrier) and a
// dial-up link.
class NetInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // lo's hardware address is six zero bytes, which counts as no physical address, so "00" and ""
    // select it.
    Add(kLo, netif::iftype::kLoopback, "lo", std::vector<uint8_t>(6, 0), OperStatus::Operational, true);
    Add(kEth, netif::iftype::kEthernet, "eth0", {0x02, 0, 0, 0, 0, 0xA1}, OperStatus::Operational);
    Add(kWifi, netif::iftype::kEthernet, "eth1", {0x02, 0, 0, 0, 0, 0xB2}, OperStatus::Disconnected);
    Add(kPpp, netif::iftype::kPpp, "ppp0", {}, OperStatus::Operational);
    fake.AddAddressRow({kLo, Ipv4("127.0.0.1"), 8});
    // Kernel order is not address order.
    fake.AddAddressRow({kEth, Ipv4("192.168.1.20"), 24});
    fake.AddAddressRow({kEth, Ipv4("10.0.0.5"), 8});
    // ppp0's address lets HasAddress show that an address on another interface is not found
    // through eth0.
    fake.AddAddressRow({kPpp, Ipv4("198.51.100.9"), 32});
  }

  // Gives name and description the same text. Admin state is up unless the status is
  // NonOperational, and pointToPoint follows from the PPP type, so only loopback has to be passed.
  void Add(uint32_t index, uint32_t type, const char* name, std::vector<uint8_t> mac, OperStatus status,
           bool loopback = false) {
    netif::Interface row;
    row.index = index;
    row.type = type;
    row.name = row.description = name;
    row.hardwareAddress = std::move(mac);
    row.operStatus = status;
    row.adminUp = status != OperStatus::NonOperational;
    row.loopback = loopback;
    row.pointToPoint = type == netif::iftype::kPpp;
    fake.AddInterface(row);
  }

  // Binds without the operational filter. A failed bind is reported with the address, but the test
  // then carries on with an unbound object.
  NetInterface Bound(const char* mac) {
    NetInterface object(fake);
    EXPECT_TRUE(object.SelectByMac(mac, false)) << mac;
    return object;
  }

  netif::FakeNetif fake;
};

struct SelectCase {
  const char* mac;
  bool operationalOnly;
  // A case with 0 also expects SelectByMac to return false.
  uint32_t index;  // 0: not selected
};

class SelectByMacCases : public NetInterfaceTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(SelectByMacCases, Binds) {
  NetInterface object(fake);
  // The result and the index are checked together, so a refused selection must also leave the
  // index at 0.
  EXPECT_EQ(object.SelectByMac(GetParam().mac, GetParam().operationalOnly), GetParam().index != 0);
  EXPECT_EQ(object.index(), GetParam().index);
}

// "00" with the operational filter picks lo, the first row without a physical address, although
// ppp0 has none either. eth1 is found only without the filter, because it is Disconnected.
INSTANTIATE_TEST_SUITE_P(Table, SelectByMacCases,
                         ::testing::Values(SelectCase{"0200000000A1", true, kEth},
                                           SelectCase{"0200000000a1", true, kEth},  // lower case
                                           SelectCase{"0200000000A", false, 0},     // 11 digits
                                           SelectCase{"0200000000C3", false, 0},    // nobody's
                                           SelectCase{"00", true, kLo},  // the first without one
                                           SelectCase{"", false, kLo},
                                           SelectCase{"0200000000B2", false, kWifi},
                                           SelectCase{"0200000000B2", true, 0}));  // no carrier

// After a bind succeeds, a later refused selection must drop it: the index returns to 0 and no
// address is given.
TEST_F(NetInterfaceTest, AFailedSelectionUnbinds) {
  NetInterface object = Bound("0200000000A1");
  EXPECT_FALSE(object.SelectByMac("0200000000B2", true));
  EXPECT_EQ(object.index(), 0u);
  uint32_t address = 0, mask = 0;
  EXPECT_FALSE(object.GetFirstAddress(address, mask));

  NetInterface unread = Bound("0200000000A1");
  // With reads failing, even an address that matched before is no longer selected.
  fake.FailReads(true);
  EXPECT_FALSE(unread.SelectByMac("0200000000A1", false));
}

TEST_F(NetInterfaceTest, FirstAddressIsTheLowest) {
  NetInterface object = Bound("0200000000A1");
  uint32_t address = 0, mask = 0;
  ASSERT_TRUE(object.GetFirstAddress(address, mask));
  EXPECT_EQ(address, Ipv4("10.0.0.5"));
  EXPECT_EQ(mask, Ipv4("255.0.0.0"));

  NetInterface none(fake);
  EXPECT_FALSE(none.GetFirstAddress(address, mask)) << "not bound";
  NetInterface wifi = Bound("0200000000B2");
  // eth1 has no address rows, so a bound interface can still give no address.
  EXPECT_FALSE(wifi.GetFirstAddress(address, mask)) << "no address";
}

struct FilterCase {
  std::array<uint8_t, 4> value;
  std::array<uint8_t, 4> mask;
  const char* expected;  // nullptr: none
};

class FilterCases : public NetInterfaceTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterCases, FindsTheFirstMatch) {
  NetInterface object = Bound("0200000000A1");
  uint32_t address = 0, mask = 0;
  const bool found = object.GetAddressByFilter(GetParam().value, GetParam().mask, address, mask);
  ASSERT_EQ(found, GetParam().expected != nullptr);
  if (found) {
    EXPECT_EQ(address, Ipv4(GetParam().expected));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FilterCases,
    ::testing::Values(FilterCase{{192, 168, 0, 0}, {255, 255, 0, 0}, "192.168.1.20"},  // 192.168.*.*
                      FilterCase{{10, 0, 0, 0}, {255, 0, 0, 0}, "10.0.0.5"},          // 10.*
                      FilterCase{{0, 0, 0, 0}, {0, 0, 0, 0}, "10.0.0.5"},             // *.*.*.*
                      FilterCase{{0, 0, 0, 20}, {0, 0, 0, 255}, "192.168.1.20"},      // *.*.*.20
                      FilterCase{{172, 16, 0, 0}, {255, 255, 0, 0}, nullptr}));

TEST_F(NetInterfaceTest, HasAddressNeedsAddressAndMask) {
  NetInterface object = Bound("0200000000A1");
  EXPECT_TRUE(object.HasAddress(Ipv4("192.168.1.20"), Ipv4("255.255.255.0")));
  EXPECT_FALSE(object.HasAddress(Ipv4("192.168.1.20"), Ipv4("255.255.0.0")));
  EXPECT_FALSE(object.HasAddress(Ipv4("198.51.100.9"), Ipv4("255.255.255.255"))) << "another interface's";
  NetInterface none(fake);
  EXPECT_FALSE(none.HasAddress(Ipv4("192.168.1.20"), Ipv4("255.255.255.0")));
}

TEST_F(NetInterfaceTest, AddsAnAddressAndDeletesItByItsContext) {
  NetInterface object = Bound("0200000000A1");
  ASSERT_TRUE(object.AddAddress(Ipv4("203.0.113.10"), Ipv4("255.255.255.0")));
  const uint32_t context = object.context();
  EXPECT_NE(context, 0u);
  EXPECT_TRUE(object.HasAddress(Ipv4("203.0.113.10"), Ipv4("255.255.255.0")));

  // Another object, as the fail-over code keeps only the number.
  NetInterface releaser = NetInterface::FromContext(context, fake);
  // An object rebuilt from a context is not bound to any index, yet it can still delete the
  // address that context names.
  EXPECT_EQ(releaser.index(), 0u);
  ASSERT_TRUE(releaser.DeleteAddedAddress());
  EXPECT_EQ(releaser.context(), 0u);
  EXPECT_FALSE(object.HasAddress(Ipv4("203.0.113.10"), Ipv4("255.255.255.0")));
  EXPECT_EQ(fake.Changes(), (Strings{"add 2 203.0.113.10/24", "del 2 203.0.113.10/24"}));

  // Once the address is deleted its context is gone, and context 0 never names an address.
  EXPECT_FALSE(object.DeleteAddress(context)) << "a context is used once";
  EXPECT_FALSE(releaser.DeleteAddedAddress()) << "context 0";
  EXPECT_FALSE(object.DeleteAddress(0));
}

// Each add gets its own context, and any object can delete by any context: here first removes the
// address that second added.
TEST_F(NetInterfaceTest, EveryAddedAddressGetsItsOwnContext) {
  NetInterface first = Bound("0200000000A1");
  NetInterface second = Bound("0200000000A1");
  ASSERT_TRUE(first.AddAddress(Ipv4("203.0.113.10"), Ipv4("255.255.255.0")));
  ASSERT_TRUE(second.AddAddress(Ipv4("203.0.113.11"), Ipv4("255.255.255.0")));
  EXPECT_NE(first.context(), second.context());
  ASSERT_TRUE(first.DeleteAddress(second.context()));
  EXPECT_EQ(fake.Changes().back(), "del 2 203.0.113.11/24");
}

// A refused delete keeps the context, so a retry after the failure clears can still remove the
// address.
TEST_F(NetInterfaceTest, AFailedDeleteKeepsTheContext) {
  NetInterface object = Bound("0200000000A1");
  ASSERT_TRUE(object.AddAddress(Ipv4("203.0.113.10"), Ipv4("255.255.255.0")));
  fake.FailChanges(true);
  EXPECT_FALSE(object.DeleteAddedAddress());
  EXPECT_NE(object.context(), 0u);
  fake.FailChanges(false);
  EXPECT_TRUE(object.DeleteAddedAddress());
}

struct RefusedAdd {
  const char* mac;  // nullptr: not bound
  const char* address;
  const char* mask;
};

class RefusedAdds : public NetInterfaceTest, public ::testing::WithParamInterface<RefusedAdd> {};

// Each refusal comes from NetInterface itself: no change reaches the fake, and no context is
// recorded.
TEST_P(RefusedAdds, NeverReachTheSystem) {
  NetInterface object(fake);
  if (GetParam().mac != nullptr) {
    ASSERT_TRUE(object.SelectByMac(GetParam().mac, false));
  }
  EXPECT_FALSE(object.AddAddress(Ipv4(GetParam().address), Ipv4(GetParam().mask)));
  EXPECT_EQ(object.context(), 0u);
  EXPECT_TRUE(fake.Changes().empty());
}

// The cases are: unbound, a zero mask, a zero address, a mask with holes, and the loopback
// interface.
INSTANTIATE_TEST_SUITE_P(Table, RefusedAdds,
                         ::testing::Values(RefusedAdd{nullptr, "203.0.113.10", "255.255.255.0"},
                                           RefusedAdd{"0200000000A1", "203.0.113.10", "0.0.0.0"},
                                           RefusedAdd{"0200000000A1", "0.0.0.0", "255.255.255.0"},
                                           RefusedAdd{"0200000000A1", "203.0.113.10", "255.0.255.0"},
                                           RefusedAdd{"00", "203.0.113.10", "255.255.255.0"}));  // loopback

TEST_F(NetInterfaceTest, PointToPointLinksTakeNoAddress) {
  // ppp0 has no physical address, like lo; alone in a table, "00" binds it.
  netif::FakeNetif pppOnly;
  // The row has no name or hardware address, so "00" can only bind it.
  netif::Interface ppp;
  ppp.index = kPpp;
  ppp.type = netif::iftype::kPpp;
  ppp.pointToPoint = true;
  ppp.operStatus = OperStatus::Operational;
  pppOnly.AddInterface(ppp);
  NetInterface dialUp(pppOnly);
  ASSERT_TRUE(dialUp.SelectByMac("00", true));
  EXPECT_FALSE(dialUp.AddAddress(Ipv4("203.0.113.10"), Ipv4("255.255.255.0")));
  EXPECT_TRUE(pppOnly.Changes().empty());
  // A point-to-point interface, like the loopback, is never switched off.
  EXPECT_FALSE(dialUp.SetInterfaceUp(kPpp, false));
  EXPECT_TRUE(pppOnly.Changes().empty());
}

TEST_F(NetInterfaceTest, AddFailsWhenTheSystemRefuses) {
  NetInterface object = Bound("0200000000A1");
  // The fake refuses an address eth0 already holds; the failure text ends with the system's own
  // error text.
  EXPECT_FALSE(object.AddAddress(Ipv4("192.168.1.20"), Ipv4("255.255.255.0"))) << "already there";
  EXPECT_EQ(object.context(), 0u);
  EXPECT_EQ(object.Failure(), "eth0 refused 192.168.1.20/24: File exists");
}

// A failed operation says why, with the system's own error text where the system refused.
TEST_F(NetInterfaceTest, FailuresSayWhy) {
  // what labels the trace, act performs the step that must fail, and failure is the exact text
  // expected afterwards.
  struct Case {
    const char* what;
    bool (*act)(NetInterface& object, netif::FakeNetif& machine);
    const char* failure;
  };
  const Case cases[] = {
      {"no such physical address",
       [](NetInterface& o, netif::FakeNetif&) { return o.SelectByMac("0200000000FF", false); },
       "no interface has the physical address \"0200000000FF\""},
      {"not hexadecimal", [](NetInterface& o, netif::FakeNetif&) { return o.SelectByMac("02:00", false); },
       "the physical address \"02:00\" is not hexadecimal"},
      {"not operational", [](NetInterface& o, netif::FakeNetif&) { return o.SelectByMac("0200000000B2", true); },
       "eth1 (\"0200000000B2\") cannot pass traffic"},
      {"a table that cannot be read",
       [](NetInterface& o, netif::FakeNetif& machine) {
         machine.FailReads(true);
         return o.SelectByMac("0200000000A1", false);
       },
       "the interface table could not be read"},
      {"nothing chosen",
       [](NetInterface& o, netif::FakeNetif&) { return o.AddAddress(Ipv4("203.0.113.10"), Ipv4("255.255.255.0")); },
       "no interface is chosen"},
      {"the loopback interface",
       [](NetInterface& o, netif::FakeNetif&) {
         return o.SelectByMac("00", false) && o.AddAddress(Ipv4("203.0.113.10"), Ipv4("255.255.255.0"));
       },
       "lo takes no production address (loopback or point-to-point)"},
      {"a mask with holes",
       [](NetInterface& o, netif::FakeNetif&) {
         return o.SelectByMac("0200000000A1", false) && o.AddAddress(Ipv4("203.0.113.10"), Ipv4("255.0.255.0"));
       },
       "203.0.113.10/255.0.255.0 is no address with a contiguous mask"},
      {"the kernel refuses an add",
       [](NetInterface& o, netif::FakeNetif& machine) {
         machine.FailChanges(true);
         return o.SelectByMac("0200000000A1", false) && o.AddAddress(Ipv4("203.0.113.10"), Ipv4("255.255.255.0"));
       },
       "eth0 refused 203.0.113.10/24: Operation not permitted"},
      {"a context of nothing added", [](NetInterface& o, netif::FakeNetif&) { return o.DeleteAddedAddress(); },
       "this service added no address here"},
      {"the kernel refuses a delete",
       [](NetInterface& o, netif::FakeNetif& machine) {
         // If the setup fails, the lambda returns true so that the EXPECT_FALSE fails, instead of
         // passing on the wrong failure.
         if (!o.SelectByMac("0200000000A1", false) || !o.AddAddress(Ipv4("203.0.113.10"), Ipv4("255.255.255.0")))
           return true;
         machine.FailChanges(true);
         return o.DeleteAddedAddress();
       },
       "eth0 refused to delete 203.0.113.10/24: Operation not permitted"},
      {"the loopback switched off", [](NetInterface& o, netif::FakeNetif&) { return o.SetInterfaceUp(kLo, false); },
       "lo is never switched off (loopback or point-to-point)"},
      {"no interface of that index", [](NetInterface& o, netif::FakeNetif&) { return o.SetInterfaceUp(77, true); },
       "no interface has the index 77"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own machine, so FailReads or FailChanges in one case cannot reach the
    // next.
    netif::FakeNetif machine;
    // Only lo, eth0 and eth1 are copied, without their address rows, so no case depends on
    // addresses already present.
    for (const auto& row : {kLo, kEth, kWifi}) {
      netif::Interface copy;
      ASSERT_TRUE(fake.GetInterface(row, copy));
      machine.AddInterface(copy);
    }
    NetInterface object(machine);
    EXPECT_FALSE(c.act(object, machine));
    EXPECT_EQ(object.Failure(), c.failure);
  }
}

TEST_F(NetInterfaceTest, SwitchesInterfacesButNeverTheLoopback) {
  NetInterface object(fake);
  EXPECT_TRUE(object.SetInterfaceUp(kEth, false));
  EXPECT_TRUE(object.SetInterfaceUp(kEth, true));
  EXPECT_FALSE(object.SetInterfaceUp(kLo, false));
  EXPECT_TRUE(object.SetInterfaceUp(kLo, true));
  EXPECT_FALSE(object.SetInterfaceUp(77, true)) << "no such interface";
  // Only the three accepted switches are logged; switching off lo and the unknown index 77 change
  // nothing.
  EXPECT_EQ(fake.Changes(), (Strings{"down 2", "up 2", "up 1"}));
}

TEST_F(NetInterfaceTest, CountsInterfacesButOne) {
  NetInterface object(fake);
  // The table has four rows but the count is 3; a failed read gives 0 rather than an error.
  EXPECT_EQ(object.CountInterfaces(), 3);
  fake.FailReads(true);
  EXPECT_EQ(object.CountInterfaces(), 0);
}

TEST_F(NetInterfaceTest, ListsInterfaces) {
  NetInterface object(fake);
  std::string text;
  ASSERT_TRUE(object.ListInterfaces(text));
  // Each row is "[TYPE] name", a tab and its physical address, with rows separated by newlines and
  // none after the last. lo shows "00" and ppp0 shows nothing.
  EXPECT_EQ(text, "[LOOPBACK] lo\t00\n[ETHERNET] eth0\t0200000000A1\n[ETHERNET] eth1\t0200000000B2\n[PPP] ppp0\t");

  netif::FakeNetif empty;
  NetInterface nothing(empty);
  // The text is filled beforehand to show that a failed listing leaves it untouched.
  text = "unchanged";
  EXPECT_FALSE(nothing.ListInterfaces(text)) << "an empty table gives no text";
  fake.FailReads(true);
  EXPECT_FALSE(object.ListInterfaces(text));
  EXPECT_EQ(text, "unchanged");
}

// An address an earlier run added (it carries this system's mark) is adopted under a new context
// by the interface's index and can then be deleted; one the interface does not hold (or holds
// with another mask), and any of the interface's own addresses, are not. The interface's own
// addresses are told from it by the mark, whatever their order.
TEST_F(NetInterfaceTest, AdoptsAnAddressAnEarlierRunAddedAndDeletesItAgain) {
  // The trailing true gives this row the mark that AdoptAddress looks for.
  fake.AddAddressRow({kEth, Ipv4("192.168.1.30"), 24, true});
  fake.AddAddressRow({kEth, Ipv4("192.168.1.40"), 24});  // set by hand after it
  NetInterface object(fake);
  // These fail on an address the interface does not hold, on the right address with the wrong
  // mask, and on the right address on another interface.
  EXPECT_FALSE(object.AdoptAddress(kEth, Ipv4("203.0.113.10"), Ipv4("255.255.255.0")));
  EXPECT_FALSE(object.AdoptAddress(kEth, Ipv4("192.168.1.30"), Ipv4("255.255.0.0")));
  EXPECT_FALSE(object.AdoptAddress(kWifi, Ipv4("192.168.1.30"), Ipv4("255.255.255.0")));
  for (const char* own : {"192.168.1.20", "192.168.1.40"}) {
    EXPECT_FALSE(object.AdoptAddress(kEth, Ipv4(own), Ipv4("255.255.255.0"))) << own;
    EXPECT_NE(object.Failure().find("this system did not add it"), std::string::npos) << object.Failure();
  }
  // Failed adoptions leave the object unbound and without a context.
  EXPECT_EQ(object.index(), 0u);
  EXPECT_EQ(object.context(), 0u);
  ASSERT_TRUE(object.AdoptAddress(kEth, Ipv4("192.168.1.30"), Ipv4("255.255.255.0")));
  EXPECT_EQ(object.index(), kEth);
  EXPECT_NE(object.context(), 0u);
  // ContextNames needs both the address and the mask of the adopted row.
  EXPECT_TRUE(object.ContextNames(Ipv4("192.168.1.30"), Ipv4("255.255.255.0")));
  EXPECT_FALSE(object.ContextNames(Ipv4("192.168.1.30"), Ipv4("255.255.0.0")));
  EXPECT_FALSE(object.ContextNames(Ipv4("10.0.0.5"), Ipv4("255.0.0.0")));
  // HasOwnAddress is true only for addresses without the mark, whether they are listed before or
  // after the marked one.
  EXPECT_TRUE(object.HasOwnAddress(Ipv4("192.168.1.20")));
  EXPECT_TRUE(object.HasOwnAddress(Ipv4("192.168.1.40")));
  EXPECT_FALSE(object.HasOwnAddress(Ipv4("192.168.1.30")));
  EXPECT_FALSE(object.HasOwnAddress(Ipv4("203.0.113.10")));
  EXPECT_TRUE(fake.Changes().empty());  // adopting changes nothing

  // The delete goes through a fresh object built from the number alone, as after a restart.
  ASSERT_TRUE(NetInterface::FromContext(object.context(), fake).DeleteAddedAddress());
  EXPECT_EQ(fake.Changes(), Strings{"del 2 192.168.1.30/24"});
  EXPECT_FALSE(object.ContextNames(Ipv4("192.168.1.30"), Ipv4("255.255.255.0")));  // the context is gone
}
}  // namespace
}  // namespace velmora::net_interface
