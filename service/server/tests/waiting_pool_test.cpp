// Which connection a full waiting pool drops: the address holding most places loses first, the
// oldest of it; never the newcomer nor a login being checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/server/waiting_pool.h"

namespace velmora::server {
namespace {

struct VictimCase {
  const char* name;
  std::vector<PoolMember> members;
  std::optional<size_t> victim;
};

class PoolVictim : public ::testing::TestWithParam<VictimCase> {};

TEST_P(PoolVictim, IsTheOldestOfTheAddressHoldingMost) {
  EXPECT_EQ(PickPoolVictim(GetParam().members), GetParam().victim);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PoolVictim,
    ::testing::Values(
        VictimCase{"OneEachTheOldestGoes", {{"a", 3}, {"b", 1}, {"c", 2}, {"d", 4, false}}, 1},
        VictimCase{"TheCrowdedAddressGoesBeforeAnOlderLoner",
                   {{"real", 1}, {"crowd", 2}, {"crowd", 3}, {"other", 4, false}}, 1},
        VictimCase{"TheNewcomerCountsForItsAddress", {{"a", 1}, {"b", 2}, {"b", 5, false}}, 1},
        VictimCase{"TheNewcomerIsNeverDropped", {{"a", 9, false}}, std::nullopt},
        VictimCase{"ALoginBeingCheckedIsNeverDroppedButCounts",
                   {{"a", 1}, {"b", 2}, {"b", 0, false}, {"c", 3, false}}, 1},
        VictimCase{"OnlyChecksAndTheNewcomer", {{"a", 0, false}, {"a", 0, false}, {"b", 7, false}}, std::nullopt},
        VictimCase{"Empty", {}, std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace velmora::server
