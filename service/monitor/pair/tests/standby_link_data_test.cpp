// The data of the standby link's messages, as both ends write and read it.
#include "service/monitor/pair/standby_link_data.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora::pair {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(StandbyLinkData, TheRoleIsThreeNumbersAndNeedsAllOfThem) {
  // Each number becomes four little-endian bytes, 12 in all: 0x6400000A is written as 0A 00 00 64.
  EXPECT_EQ(WriteRoleData({1, 0x6400000A, 0x00FFFFFF}),
            (Bytes{1, 0, 0, 0, 0x0A, 0, 0, 0x64, 0xFF, 0xFF, 0xFF, 0}));
  // The thirteenth byte is left over and ignored; only missing bytes fail.
  const auto role = ReadRoleData(Bytes{2, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 0xEE});
  ASSERT_TRUE(role);
  EXPECT_EQ(role->procedure, 2u);
  EXPECT_EQ(role->address, 5u);
  EXPECT_EQ(role->mask, 6u);
  // Eleven bytes, one short of the third number, read as nothing.
  EXPECT_FALSE(ReadRoleData(Bytes{2, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0}));
  EXPECT_FALSE(ReadRoleData(Bytes{}));
}

TEST(StandbyLinkData, TheReadyAddressIsTwoNumbersAndNeedsBoth) {
  EXPECT_EQ(WriteAddressData({7, 8}), (Bytes{7, 0, 0, 0, 8, 0, 0, 0}));
  // A round trip through the writer gives back both numbers unchanged.
  const auto address = ReadAddressData(WriteAddressData({0x0200000A, 0x00FFFFFF}));
  ASSERT_TRUE(address);
  EXPECT_EQ(address->address, 0x0200000Au);
  EXPECT_EQ(address->mask, 0x00FFFFFFu);
  // Five bytes cannot hold the second number, so the read fails.
  EXPECT_FALSE(ReadAddressData(Bytes{7, 0, 0, 0, 8}));
}

}  // namespace
}  // namespace velmora::pair
