/*
 * Checks, table by table, how ParseIpFilter turns filter text into octets a client address must
 * match. It also checks how ApplyRegistryValues lets the ServerPort, ServerIP and IPFilter values,
 * each possibly absent, replace the endpoint read from Conf.dat. Parameterized suites pair each
 * input with its expected result, and plain tests cover what remains when the values or the key
 * are missing.
 */
#include <gtest/gtest.h>

#include "service/engine/settings/registry_values.h"

namespace velmora::engine {
namespace {

using Octets = std::array<uint8_t, 4>;

// One row: the filter text, a client address as four octets, and whether the parsed filter should
// accept that address.
struct FilterCase {
  const char* filter;
  Octets client;
  bool accepted;
};

class IpFilterCases : public ::testing::TestWithParam<FilterCase> {};

TEST_P(IpFilterCases, AcceptsByTheFilterOctets) {
  EXPECT_EQ(ParseIpFilter(GetParam().filter).Accepts(GetParam().client), GetParam().accepted)
      << GetParam().filter;
}

INSTANTIATE_TEST_SUITE_P(
    Table, IpFilterCases,
    ::testing::Values(FilterCase{"192.168.*.*", {192, 168, 7, 9}, true},
                      FilterCase{"192.168.*.*", {192, 169, 7, 9}, false},
                      FilterCase{"*", {8, 8, 8, 8}, true},
                      FilterCase{"10.1", {10, 1, 200, 3}, true},
                      FilterCase{"10.1", {10, 2, 0, 0}, false},
                      FilterCase{"127.0.0.1", {127, 0, 0, 1}, true},
                      FilterCase{"127.0.0.1", {127, 0, 0, 2}, false},
                      FilterCase{"266.0.0.1", {10, 0, 0, 1}, true},    // 266 mod 256
                      FilterCase{"abc.*.*.*", {0, 5, 5, 5}, true},     // not a number: value 0
                      FilterCase{"abc.*.*.*", {1, 5, 5, 5}, false},
                      FilterCase{"", {9, 9, 9, 9}, false}));           // "" filters octet 1 to 0

TEST(RegistryValues, MissingValuesGiveDefaults) {
  EndpointSettings conf{1, "10.9.9.9", {}, {}};
  const auto e = ApplyRegistryValues(conf, true, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(e.port, 42555u);
  EXPECT_EQ(e.bindAddress, "127.0.0.1");  // even when Conf.dat held another address
  EXPECT_EQ(e.filter, IpFilter{});
}

TEST(RegistryValues, KeyMissingKeepsTheFileBindAddress) {
  EndpointSettings conf{1, "10.9.9.9", ParseIpFilter("1.2.3.4"), {}};
  const auto e = ApplyRegistryValues(conf, false, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(e.port, 42555u);
  EXPECT_EQ(e.bindAddress, "10.9.9.9");
  EXPECT_EQ(e.filter, IpFilter{});
}

struct PortCase {
  std::optional<std::string> value;
  uint32_t port;
  bool noted;
};

class ServerPortCases : public ::testing::TestWithParam<PortCase> {};

TEST_P(ServerPortCases, TakesLeadingDigitsAndFallsBackOutsideTheRange) {
  // Starting from port 4000 shows the difference between an empty value, which keeps the current
  // port, and an absent one, which sets 42555.
  EndpointSettings start{4000, "", {}, {}};
  const auto e = ApplyRegistryValues(start, true, GetParam().value, std::nullopt, std::nullopt);
  EXPECT_EQ(e.port, GetParam().port);
  EXPECT_EQ(e.notes.size(), GetParam().noted ? 1u : 0u);
}

// A string of twenty ones counts as absent and adds no note. Seventeen nines parse, fall outside
// the range and add a note.
INSTANTIATE_TEST_SUITE_P(
    Table, ServerPortCases,
    ::testing::Values(PortCase{"50000", 50000, false}, PortCase{"8080abc", 8080, false},
                      PortCase{"", 4000, false},            // empty: the port stays
                      PortCase{"abc", 42555, true},         // no digits: 0, not a port
                      PortCase{"0", 42555, true}, PortCase{"70000", 42555, true},
                      PortCase{"99999999999999999", 42555, true},
                      PortCase{std::string(20, '1'), 42555, false},  // does not fit: missing
                      PortCase{std::nullopt, 42555, false}));

TEST(RegistryValues, ServerIpStartingWithZeroMeansAllAddresses) {
  EndpointSettings start;
  EXPECT_EQ(ApplyRegistryValues(start, true, std::nullopt, std::string("0.0.0.0"), std::nullopt).bindAddress, "");
  EXPECT_EQ(ApplyRegistryValues(start, true, std::nullopt, std::string("10.0.0.5"), std::nullopt).bindAddress,
            "10.0.0.5");
  // 32 characters do not fit the 32-byte buffer with the terminating zero.
  EXPECT_EQ(ApplyRegistryValues(start, true, std::nullopt, std::string(32, '1'), std::nullopt).bindAddress,
            "127.0.0.1");
}

}  // namespace
}  // namespace velmora::engine
