// Which connection a full waiting pool drops: one that has not begun its handshake, of the
// address dropped most lately, then of the address holding most places, the oldest of it; never a login being checked, never one that has
// begun for a newcomer that has not (which then goes itself).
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

// Members: {address, order, droppable, begun, newcomer, dropped}.
INSTANTIATE_TEST_SUITE_P(
    Table, PoolVictim,
    ::testing::Values(
        VictimCase{"OneEachTheOldestGoes", {{"a", 3}, {"b", 1}, {"c", 2}, {"d", 4, true, false, true}}, 1},
        VictimCase{"TheCrowdedAddressGoesBeforeAnOlderLoner",
                   {{"real", 1}, {"crowd", 2}, {"crowd", 3}, {"other", 4, true, false, true}}, 1},
        VictimCase{"TheNewcomerCountsForItsAddress", {{"a", 1}, {"b", 2}, {"b", 5, true, false, true}}, 1},
        VictimCase{"ALoginBeingCheckedIsNeverDroppedButCounts",
                   {{"a", 1}, {"b", 2}, {"b", 0, false}, {"c", 3, true, false, true}}, 1},
        VictimCase{"OnlyChecksAndTheNewcomer",
                   {{"a", 0, false}, {"a", 0, false}, {"b", 7, true, true, true}}, std::nullopt},
        VictimCase{"ABegunOneIsNotDroppedForAnIdleNewcomer",
                   {{"crowd", 1, true, true}, {"crowd", 2}, {"other", 3, true, false, true}}, 1},
        VictimCase{"AnIdleNewcomerGoesItselfWhenAllOthersHaveBegun",
                   {{"active", 1, true, true}, {"other", 2, true, true}, {"crowd", 3, true, false, true}}, 2},
        VictimCase{"AnAddressDroppedLatelyGoesBeforeAnOlderOneThatWasNot",
                   {{"real", 1}, {"holder", 2, true, false, false, 1}, {"other", 3, true, false, true, 4}}, 1},
        VictimCase{"DropsComeBeforePlacesHeld",
                   {{"crowd", 1}, {"crowd", 2}, {"holder", 3, true, false, false, 2}, {"x", 4, true, false, true}}, 2},
        VictimCase{"TheAddressDroppedMostGoesFirst",
                   {{"a", 1, true, false, false, 3}, {"b", 2, true, false, false, 5}, {"c", 3, true, false, true}}, 1},
        VictimCase{"ABegunNewcomerTakesTheOldestBegunPlace",
                   {{"a", 2, true, true}, {"b", 1, true, true}, {"c", 3, true, true, true}}, 1},
        VictimCase{"Empty", {}, std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace velmora::server
