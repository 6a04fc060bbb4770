// The per-address delay of guesses: refusals make the address's next tries wait for a turn a
// doubling delay away, the tries that waited are checked together at it up to a cap however many
// there are, a try that gets in wipes nothing, a long quiet forgets, and refusals are counted in
// the log.
#include <gtest/gtest.h>

#include "service/server/guess_guard.h"

namespace velmora::server {
namespace {

using namespace std::chrono_literals;
using Clock = GuessGuard::Clock;
using Turn = std::optional<Clock::time_point>;

// A try from `address` offered at `now` for the first time: nullopt when it may be checked, else
// its turn.
Turn FreshTry(GuessGuard& guard, const std::string& address, Clock::time_point now) {
  Turn turn;
  if (guard.Admit(address, now, turn)) return std::nullopt;
  return turn;
}

TEST(GuessGuard, TheDelayDoublesUpToItsCap) {
  const std::vector<std::pair<uint32_t, std::chrono::milliseconds>> table = {
      {0, 0ms}, {1, 250ms}, {2, 500ms}, {3, 1000ms}, {4, 2000ms}, {5, 4000ms}, {6, 4000ms}, {40, 4000ms}};
  for (const auto& [refusals, delay] : table) EXPECT_EQ(GuessGuard::DelayAfter(refusals), delay) << refusals;
}

TEST(GuessGuard, AnAddressWithoutRefusalsIsNeverHeldBack) {
  GuessGuard guard;
  const auto t0 = Clock::now();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(FreshTry(guard, "10.0.0.1", t0), std::nullopt);
}

TEST(GuessGuard, ARefusalMakesTheNextTriesOfItsAddressWaitForItsTurn) {
  GuessGuard guard;
  const auto t0 = Clock::now();
  guard.Refused("10.0.0.1", t0);
  Turn waiting;
  EXPECT_FALSE(guard.Admit("10.0.0.1", t0 + 100ms, waiting));
  EXPECT_EQ(waiting, t0 + 250ms);
  EXPECT_EQ(FreshTry(guard, "10.0.0.2", t0 + 100ms), std::nullopt);  // another address is not held back
  // At its turn the try is checked; a try that comes after the turn opened waits for the next.
  EXPECT_TRUE(guard.Admit("10.0.0.1", t0 + 250ms, waiting));
  EXPECT_EQ(FreshTry(guard, "10.0.0.1", t0 + 260ms), t0 + 500ms);
  // Refused at that turn: the next one is the doubled delay after it opened, however long the
  // check took.
  guard.Refused("10.0.0.1", t0 + 300ms);
  EXPECT_EQ(FreshTry(guard, "10.0.0.1", t0 + 400ms), t0 + 750ms);
  // A try that gets in wipes nothing: a guesser may share the address.
  Turn right;
  EXPECT_FALSE(guard.Admit("10.0.0.1", t0 + 400ms, right));
  EXPECT_TRUE(guard.Admit("10.0.0.1", *right, right));
  EXPECT_EQ(FreshTry(guard, "10.0.0.1", *right + 1ms), *right + 500ms);
}

// However many connections wait from one address, a turn checks no more than kTriesPerTurn of
// them; the rest go first at the next turn, and a right password among the first is checked
// within one delay of its arrival.
TEST(GuessGuard, ATurnChecksTheTriesThatWaitedUpToItsCap) {
  constexpr size_t kWaiting = 3 * kTriesPerTurn;
  GuessGuard guard;
  const auto t0 = Clock::now();
  for (int i = 0; i < 6; ++i) guard.Refused("10.0.0.1", t0);
  std::vector<Turn> tries(kWaiting);
  for (auto& turn : tries) EXPECT_FALSE(guard.Admit("10.0.0.1", t0 + 1s, turn));
  const Clock::time_point first = *tries[0];
  EXPECT_EQ(first, t0 + kMaxRetryDelay);
  for (int round = 0; round < 3; ++round) {
    const Clock::time_point due = first + round * kMaxRetryDelay;
    size_t checked = 0;
    for (auto& turn : tries) {
      if (!turn) continue;  // checked at an earlier turn
      if (guard.Admit("10.0.0.1", due, turn)) {
        turn.reset();
        ++checked;
      } else {
        EXPECT_EQ(*turn, due + kMaxRetryDelay) << round;
      }
    }
    EXPECT_EQ(checked, kTriesPerTurn) << round;
    // A try that comes once the turn has opened waits for the next.
    EXPECT_EQ(FreshTry(guard, "10.0.0.1", due + 1ms), due + kMaxRetryDelay) << round;
  }
}

TEST(GuessGuard, AQuietAddressStartsAgain) {
  GuessGuard guard;
  const auto t0 = Clock::now();
  for (int i = 0; i < 6; ++i) guard.Refused("10.0.0.1", t0);
  EXPECT_EQ(FreshTry(guard, "10.0.0.1", t0 + 1s), t0 + kMaxRetryDelay);
  const auto later = t0 + kRetryMemory;
  EXPECT_EQ(FreshTry(guard, "10.0.0.1", later), std::nullopt);
  guard.Refused("10.0.0.1", later);
  EXPECT_EQ(FreshTry(guard, "10.0.0.1", later + 1ms), later + kFirstRetryDelay);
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
