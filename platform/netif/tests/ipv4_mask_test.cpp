/*
 * Checks that IPv4 netmasks and prefix lengths convert into each other, over a table of masks.
 * Each mask either gives a prefix that converts back to the same mask, or is marked not contiguous
 * and must be refused. One extra case checks that a prefix above 32 gives the full mask.
 */
#include <gtest/gtest.h>

#include "platform/netif/ipv4_mask.h"
#include "testsupport/ipv4.h"

namespace velmora::netif {
namespace {

using velmora::testing::Ipv4;

struct MaskCase {
  const char* mask;
  int prefix;  // -1: not contiguous
};

class MaskCases : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskCases, ConvertsBothWays) {
  // 99 lies outside 0..32, so any write by a failing MaskToPrefix would show up in the check
  // below.
  uint8_t prefix = 99;
  const bool contiguous = MaskToPrefix(Ipv4(GetParam().mask), prefix);
  if (GetParam().prefix < 0) {
    EXPECT_FALSE(contiguous);
    EXPECT_EQ(prefix, 99) << "left alone on failure";
    return;
  }
  ASSERT_TRUE(contiguous);
  EXPECT_EQ(prefix, GetParam().prefix);
  EXPECT_EQ(PrefixToMask(prefix), Ipv4(GetParam().mask));
}

INSTANTIATE_TEST_SUITE_P(Table, MaskCases,
                         ::testing::Values(MaskCase{"0.0.0.0", 0}, MaskCase{"128.0.0.0", 1},
                                           MaskCase{"255.0.0.0", 8}, MaskCase{"255.255.255.0", 24},
                                           MaskCase{"255.255.255.252", 30}, MaskCase{"255.255.255.255", 32},
                                           MaskCase{"255.255.240.0", 20}, MaskCase{"255.0.255.0", -1},
                                           MaskCase{"0.255.255.255", -1}, MaskCase{"255.255.255.1", -1},
                                           MaskCase{"0.0.0.1", -1}));

TEST(PrefixToMask, LongerThan32GivesTheFullMask) { EXPECT_EQ(PrefixToMask(40), 0xFFFFFFFFu); }

}  // namespace
}  // namespace velmora::netif
