// The mode of the pair: what applying it does to the accounts, and the heartbeat it asks for.
#include <gtest/gtest.h>

#include "service/monitor/pair/tests/pair_fixture.h"

namespace velmora::pair {
namespace {

using engine::Account;
using engine::Bytes;
using records::ListType;

struct HaModeCase {
  uint32_t mode;
  std::vector<bool> flags;  // of an enabled and a disabled account afterwards
};

class ApplyHaModeCases : public ::testing::TestWithParam<HaModeCase> {};

TEST_P(ApplyHaModeCases, SwitchesUpdatingByRole) {
  PairFixture f;
  f.engine.AddListItem(ListType::kDdns, Bytes(Account(1, 1, "on")));
  f.engine.AddListItem(ListType::kDdns, Bytes(Account(1, 1, "off", {}, false)));
  f.settings.SetHaMode(GetParam().mode);
  f.pair.ApplyHaMode(true);
  std::vector<bool> flags;
  for (const auto& e : f.engine.Accounts().Entries()) flags.push_back(e.record->IsUpdateEnabled());
  EXPECT_EQ(flags, GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(Table, ApplyHaModeCases,
                         ::testing::Values(HaModeCase{0, {true, true}}, HaModeCase{1, {true, true}},
                                           HaModeCase{2, {false, false}}, HaModeCase{3, {true, false}},
                                           HaModeCase{4, {true, false}}));

TEST(HeartbeatTimer, QueuesAHeartbeatOnlyInAHighAvailabilityRole) {
  PairFixture f;
  f.pair.OnHeartbeatTimer();
  HaCommand c;
  EXPECT_TRUE(f.ha.Pop(c));
  f.settings.SetHaMode(2);
  f.pair.OnHeartbeatTimer();
  ASSERT_FALSE(f.ha.Pop(c));
  EXPECT_EQ(c.command, static_cast<uint32_t>(HA_CMD_HEARTBEAT));
}

}  // namespace
}  // namespace velmora::pair
