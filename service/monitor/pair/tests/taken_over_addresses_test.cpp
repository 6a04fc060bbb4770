// The state file of the addresses a standby took over: its bytes, and what a damaged file gives.
#include "service/monitor/pair/taken_over_addresses.h"

#include <gtest/gtest.h>

#include "testsupport/ipv4.h"

namespace velmora::pair {
namespace {

using velmora::testing::Ipv4;

TEST(TakenOverAddresses, WrittenBytesReadBackAndTheLayoutIsFixed) {
  const std::vector<TakenOverAddress> entries = {
      {"web-1", 3, Ipv4("10.77.0.100"), Ipv4("255.255.255.0")},
      {"", 7, Ipv4("192.0.2.1"), Ipv4("255.255.255.255")},
  };
  const auto bytes = WriteTakenOverAddresses(entries);
  EXPECT_EQ(ReadTakenOverAddresses(bytes), entries);
  const std::vector<uint8_t> golden = {
      1,   0,   0,   0,                                  // version
      2,   0,   0,   0,                                  // count
      5,   0,   0,   0,   'w', 'e', 'b', '-', '1',       // name
      3,   0,   0,   0,   10,  77,  0,   100,            // index, address
      255, 255, 255, 0,                                  // mask
      0,   0,   0,   0,   7,   0,   0,   0,   192, 0,   2, 1, 255, 255, 255, 255,
  };
  EXPECT_EQ(bytes, golden);
}

TEST(TakenOverAddresses, DamagedBytesGiveTheWholeEntriesOnly) {
  const std::vector<TakenOverAddress> entries = {
      {"web-1", 3, Ipv4("10.77.0.100"), Ipv4("255.255.255.0")},
      {"web-2", 3, Ipv4("10.77.0.101"), Ipv4("255.255.255.0")},
  };
  auto bytes = WriteTakenOverAddresses(entries);
  bytes.pop_back();  // the second entry is cut short
  EXPECT_EQ(ReadTakenOverAddresses(bytes), std::vector<TakenOverAddress>{entries[0]});
  bytes[0] = 2;  // a version this service does not know
  EXPECT_TRUE(ReadTakenOverAddresses(bytes).empty());
  EXPECT_TRUE(ReadTakenOverAddresses({}).empty());
  // A count the bytes cannot hold is refused whole.
  const std::vector<uint8_t> huge = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  EXPECT_TRUE(ReadTakenOverAddresses(huge).empty());
}

}  // namespace
}  // namespace velmora::pair
