// Per-address log lines: the first event of an address is due at once, later ones are counted
// and due together once a minute, and the number of addresses remembered is bounded.
#include <gtest/gtest.h>

#include "service/server/address_log.h"

namespace velmora::server {
namespace {

using namespace std::chrono_literals;

TEST(AddressLog, EachAddressHasItsOwnLineOnceAMinute) {
  AddressLog log;
  const auto t0 = AddressLog::Clock::now();
  EXPECT_EQ(log.Count("10.0.0.1", t0), 1u);
  EXPECT_EQ(log.Count("10.0.0.2", t0), 1u);
  for (int i = 1; i <= 500; ++i) EXPECT_EQ(log.Count("10.0.0.1", t0 + i * 100ms), 0u);
  EXPECT_EQ(log.Count("10.0.0.1", t0 + 60s), 501u);
  EXPECT_EQ(log.Count("10.0.0.2", t0 + 30s), 0u);
}

TEST(AddressLog, RemembersABoundedNumberOfAddresses) {
  AddressLog log;
  const auto t0 = AddressLog::Clock::now();
  for (size_t i = 0; i < 2 * kMaxRememberedAddresses; ++i) {
    log.Count("10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256),
              t0 + std::chrono::milliseconds(i));
  }
  EXPECT_LE(log.Addresses(), kMaxRememberedAddresses);
}

}  // namespace
}  // namespace velmora::server
