// Which row of the interface-table walk the SNMP source's settings choose.

#include "plugins/source/worker/snmp_query.h"

#include <gtest/gtest.h>

namespace velmora::source {
namespace {

// Builds an octet string value from the characters of text, as an interface description arrives.
snmp::Value Text(const std::string& text) {
  return snmp::Value{snmp::asn::kOctetString, 0, std::vector<uint8_t>(text.begin(), text.end()), {}};
}

// Builds an octet string value from raw bytes, as a physical address arrives.
snmp::Value Bytes(std::vector<uint8_t> bytes) { return snmp::Value{snmp::asn::kOctetString, 0, std::move(bytes), {}}; }

// Builds settings for the interface-table lookup. Only the field that the selector names is meant
// to matter.
SnmpSettings Selecting(uint32_t selector, int32_t entry, const std::string& mac, const std::string& description) {
  SnmpSettings s;
  s.mode = kSnmpMib2Lookup;
  s.selector = selector;
  s.entryNumber = entry;
  s.mac = mac;
  s.description = description;
  return s;
}

const std::vector<uint8_t> kWanMac{0x02, 0x00, 0x00, 0x5E, 0x00, 0x01};

// attempt is the row's position in the walk. description and physical are the row's ifDescr and
// ifPhysAddress values.
struct RowCase {
  const char* name;
  SnmpSettings settings;
  size_t attempt;
  snmp::Value description;
  snmp::Value physical;
  bool matches;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class RowCases : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowCases, Match) {
  const RowCase& c = GetParam();
  EXPECT_EQ(InterfaceRowMatches(c.settings, c.attempt, c.description, c.physical), c.matches);
}

// The MAC setting matches the row's bytes written as upper-case hex with no separators. A 49-byte
// address (98 hex characters) still matches, but a 50-byte one does not. An empty MAC or an empty
// description matches nothing, even a row whose value is empty too.
INSTANTIATE_TEST_SUITE_P(
    Table, RowCases,
    ::testing::Values(
        RowCase{"position_is_the_attempt", Selecting(1, 2, "", ""), 2, Text("eth0"), Bytes(kWanMac), true},
        RowCase{"another_position", Selecting(1, 2, "", ""), 1, Text("eth0"), Bytes(kWanMac), false},
        RowCase{"position_zero_never", Selecting(1, 0, "", ""), 0, Text("eth0"), Bytes(kWanMac), false},
        RowCase{"mac_upper_case", Selecting(2, 0, "0200005E0001", ""), 5, Text("x"), Bytes(kWanMac), true},
        RowCase{"mac_lower_case_never", Selecting(2, 0, "0200005e0001", ""), 5, Text("x"), Bytes(kWanMac), false},
        RowCase{"mac_with_separators_never", Selecting(2, 0, "02:00:00:5E:00:01", ""), 5, Text("x"), Bytes(kWanMac),
                false},
        RowCase{"mac_of_49_bytes", Selecting(2, 0, std::string(98, 'A'), ""), 1, Text("x"),
                Bytes(std::vector<uint8_t>(49, 0xAA)), true},
        RowCase{"mac_of_50_bytes_never", Selecting(2, 0, std::string(100, 'A'), ""), 1, Text("x"),
                Bytes(std::vector<uint8_t>(50, 0xAA)), false},
        RowCase{"empty_mac_names_nothing", Selecting(2, 0, "", ""), 1, Text("lo"), Bytes({}), false},
        RowCase{"description_exact", Selecting(3, 0, "", "Dialer1"), 3, Text("Dialer1"), Bytes({}), true},
        RowCase{"description_case", Selecting(3, 0, "", "Dialer1"), 3, Text("dialer1"), Bytes({}), false},
        RowCase{"description_longer", Selecting(3, 0, "", "Dialer1"), 3, Text("Dialer10"), Bytes({}), false},
        RowCase{"empty_description_names_nothing", Selecting(3, 0, "", ""), 1, Text(""), Bytes({}), false},
        RowCase{"unknown_selector", Selecting(4, 1, "0200005E0001", "eth0"), 1, Text("eth0"), Bytes(kWanMac),
                false}),
    [](const auto& tc) { return tc.param.name; });

}  // namespace
}  // namespace velmora::source
