// The per-address delay of guesses: refusals make the address's next try wait a doubling delay,
// each try takes one turn, an accepted try or a long quiet forgets, and refusals are counted in
// the log.
#include <gtest/gtest.h>

#include "service/server/guess_guard.h"

namespace velmora::server {
namespace {

using namespace std::chrono_literals;
using Clock = GuessGuard::Clock;

TEST(GuessGuard, TheDelayDoublesUpToItsCap) {
  const std::vector<std::pair<uint32_t, std::chrono::milliseconds>> table = {
      {0, 0ms}, {1, 250ms}, {2, 500ms}, {3, 1000ms}, {4, 2000ms}, {5, 4000ms}, {6, 4000ms}, {40, 4000ms}};
  for (const auto& [refusals, delay] : table) EXPECT_EQ(GuessGuard::DelayAfter(refusals), delay) << refusals;
}

TEST(GuessGuard, AnAddressWithoutRefusalsIsNeverHeldBack) {
  GuessGuard guard;
  const auto t0 = Clock::now();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(guard.Admit("10.0.0.1", t0), std::nullopt);
}

TEST(GuessGuard, ARefusalMakesTheNextTryOfItsAddressWaitItsTurn) {
  GuessGuard guard;
  const auto t0 = Clock::now();
  guard.Refused("10.0.0.1", t0);
  EXPECT_EQ(guard.Admit("10.0.0.1", t0 + 100ms), t0 + 250ms);
  EXPECT_EQ(guard.Admit("10.0.0.2", t0 + 100ms), std::nullopt);  // another address is not held back
  // The try at its turn takes it: the next one waits one more delay.
  EXPECT_EQ(guard.Admit("10.0.0.1", t0 + 250ms), std::nullopt);
  EXPECT_EQ(guard.Admit("10.0.0.1", t0 + 260ms), t0 + 500ms);
  // Refused again: the delay doubles from then on.
  guard.Refused("10.0.0.1", t0 + 300ms);
  EXPECT_EQ(guard.Admit("10.0.0.1", t0 + 400ms), t0 + 800ms);
  guard.Accepted("10.0.0.1");
  EXPECT_EQ(guard.Admit("10.0.0.1", t0 + 400ms), std::nullopt);
}

TEST(GuessGuard, AQuietAddressStartsAgain) {
  GuessGuard guard;
  const auto t0 = Clock::now();
  for (int i = 0; i < 6; ++i) guard.Refused("10.0.0.1", t0);
  EXPECT_EQ(guard.Admit("10.0.0.1", t0 + 1s), t0 + kMaxRetryDelay);
  const auto later = t0 + kRetryMemory;
  EXPECT_EQ(guard.Admit("10.0.0.1", later), std::nullopt);
  guard.Refused("10.0.0.1", later);
  EXPECT_EQ(guard.Admit("10.0.0.1", later + 1ms), later + kFirstRetryDelay);
}

TEST(GuessGuard, RefusalsAreCountedInTheLog) {
  GuessGuard guard;
  const auto t0 = Clock::now();
  EXPECT_EQ(guard.Refused("10.0.0.1", t0)->events, 1u);
  EXPECT_EQ(guard.Refused("10.0.0.2", t0)->source, "10.0.0.2");
  for (int i = 1; i < 10; ++i) EXPECT_EQ(guard.Refused("10.0.0.1", t0 + i * 1s), std::nullopt);
  EXPECT_EQ(guard.Refused("10.0.0.1", t0 + 61s)->events, 10u);
}

}  // namespace
}  // namespace velmora::server
