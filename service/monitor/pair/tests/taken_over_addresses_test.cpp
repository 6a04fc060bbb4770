// The state files of the pair: the addresses a standby took over and the active's release
// action, their bytes, and that damaged bytes read as nothing.
#include "service/monitor/pair/taken_over_addresses.h"

#include <gtest/gtest.h>

#include "protocol/ha/ha_records.h"
#include "service/monitor/pair/relink_schedule.h"
#include "service/monitor/pair/release_state.h"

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
  EXPECT_EQ(ReadTakenOverAddresses(bytes, 2), entries);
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

TEST(TakenOverAddresses, DamagedBytesReadAsNothing) {
  const std::vector<TakenOverAddress> entries = {
      {"web-1", 3, Ipv4("10.77.0.100"), Ipv4("255.255.255.0")},
      {"web-2", 3, Ipv4("10.77.0.101"), Ipv4("255.255.255.0")},
  };
  const auto whole = WriteTakenOverAddresses(entries);
  auto cut = whole;
  cut.pop_back();
  auto longer = whole;
  longer.push_back(0);
  auto otherVersion = whole;
  otherVersion[0] = 2;
  const std::vector<uint8_t> hugeCount = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
  for (const auto& damaged : {cut, longer, otherVersion, hugeCount, std::vector<uint8_t>{}}) {
    EXPECT_FALSE(ReadTakenOverAddresses(damaged, 2));
  }
  // One entry per monitored server at most.
  EXPECT_FALSE(ReadTakenOverAddresses(whole, 1));
  EXPECT_EQ(ReadTakenOverAddresses(whole, 5), entries);
}

TEST(ReleaseStateFile, WrittenBytesReadBackAndTheLayoutIsFixed) {
  const ReleaseState held{ha::FAILOVER_ADD_IP, 3, Ipv4("10.77.0.100"), Ipv4("255.255.255.0"), true};
  const auto bytes = WriteReleaseState(held);
  const std::vector<uint8_t> golden = {
      1, 0, 0, 0,                                          // version
      1, 0, 0, 0,                                          // release action
      3, 0, 0, 0, 10, 77, 0, 100, 255, 255, 255, 0,        // index, address, mask
      1,                                                   // held
  };
  EXPECT_EQ(bytes, golden);
  EXPECT_EQ(ReadReleaseState(bytes), held);
  EXPECT_EQ(ReadReleaseState(WriteReleaseState({})), ReleaseState{});
}

TEST(ReleaseStateFile, DamagedBytesReadAsNothing) {
  auto cut = WriteReleaseState({});
  cut.pop_back();
  auto longer = WriteReleaseState({});
  longer.push_back(0);
  const std::vector<std::vector<uint8_t>> damaged = {
      cut,
      longer,
      {},
      WriteReleaseState({5, 0, 0, 0, false}),                                     // no such procedure
      WriteReleaseState({ha::FAILOVER_QUERY_IP, 2, Ipv4("10.0.0.2"), 0, true}),  // held, but nothing is added
  };
  for (const auto& bytes : damaged) EXPECT_FALSE(ReadReleaseState(bytes));
}

// The pauses before the active tries its link again: 1 s, doubling after every failed try, up to
// the heartbeat period; a link that ends starts them afresh.
TEST(RelinkSchedule, PausesDoubleUpToTheHeartbeatPeriod) {
  using namespace std::chrono_literals;
  RelinkSchedule schedule;
  RelinkSchedule::Clock::time_point now{};
  EXPECT_FALSE(schedule.Due());
  schedule.Start(now);
  std::vector<std::chrono::milliseconds> pauses;
  for (int i = 0; i < 8; ++i) {
    const auto due = *schedule.Due();
    pauses.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(due - now));
    now = due;
    schedule.Failed(now);
  }
  EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{1s, 2s, 4s, 8s, 16s, 30s, 30s, 30s}));
  schedule.Stop();
  EXPECT_FALSE(schedule.Due());
  schedule.Start(now);
  EXPECT_EQ(*schedule.Due() - now, 1s);
}

}  // namespace
}  // namespace velmora::pair
