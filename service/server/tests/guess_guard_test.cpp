// The per-address delay of guesses: refusals make each later try of the address wait out a
// doubling delay from its own arrival, however many wait beside it; a try that gets in wipes
// nothing, a long quiet forgets, and refusals are counted in the log.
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
  GuessGuard guard("refused tries");
  const auto t0 = Clock::now();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(FreshTry(guard, "10.0.0.1", t0), std::nullopt);
}

TEST(GuessGuard, ARefusalMakesEachLaterTryOfItsAddressWaitOutTheDelay) {
  GuessGuard guard("refused tries");
  const auto t0 = Clock::now();
  guard.Refused("10.0.0.1", t0);
  Turn waiting;
  EXPECT_FALSE(guard.Admit("10.0.0.1", t0 + 100ms, waiting));
  EXPECT_EQ(waiting, t0 + 350ms);  // the delay from its own arrival
  EXPECT_EQ(FreshTry(guard, "10.0.0.2", t0 + 100ms), std::nullopt);  // another address is not held back
  EXPECT_FALSE(guard.Admit("10.0.0.1", t0 + 349ms, waiting));
  EXPECT_TRUE(guard.Admit("10.0.0.1", t0 + 350ms, waiting));
  // A second refusal doubles the delay of the tries that come after it.
  guard.Refused("10.0.0.1", t0 + 400ms);
  EXPECT_EQ(FreshTry(guard, "10.0.0.1", t0 + 400ms), t0 + 900ms);
  // A try that gets in wipes nothing: a guesser may share the address.
  EXPECT_EQ(FreshTry(guard, "10.0.0.1", t0 + 1s), t0 + 1500ms);
}

// However many tries wait from one address, none waits for another: each is checked one delay
// after its arrival, so a right password among a crowd of guesses is checked within one delay.
TEST(GuessGuard, TriesOfOneAddressDoNotWaitForEachOther) {
  constexpr int kWaiting = 64;
  GuessGuard guard("refused tries");
  const auto t0 = Clock::now();
  for (int i = 0; i < 6; ++i) guard.Refused("10.0.0.1", t0);
  std::vector<Turn> tries(kWaiting);
  for (int i = 0; i < kWaiting; ++i) EXPECT_FALSE(guard.Admit("10.0.0.1", t0 + i * 10ms, tries[i]));
  for (int i = 0; i < kWaiting; ++i) {
    const auto due = t0 + i * 10ms + kMaxRetryDelay;
    EXPECT_EQ(tries[i], due) << i;
    EXPECT_TRUE(guard.Admit("10.0.0.1", due, tries[i])) << i;
  }
}

TEST(GuessGuard, AQuietAddressStartsAgain) {
  GuessGuard guard("refused tries");
  const auto t0 = Clock::now();
  for (int i = 0; i < 6; ++i) guard.Refused("10.0.0.1", t0);
  EXPECT_EQ(FreshTry(guard, "10.0.0.1", t0 + 1s), t0 + 1s + kMaxRetryDelay);
  const auto later = t0 + kRetryMemory;
  EXPECT_EQ(FreshTry(guard, "10.0.0.1", later), std::nullopt);
  guard.Refused("10.0.0.1", later);
  EXPECT_EQ(FreshTry(guard, "10.0.0.1", later + 1ms), later + 1ms + kFirstRetryDelay);
}

// Refusals are logged as failures: each address is named at its first, and its later ones are
// counted in the summary line, which names it. A summary held back falls due a minute after the
// one before, without another refusal; the stop takes it at once.
TEST(GuessGuard, RefusalsAreCountedInTheLog) {
  using Lines = std::vector<std::string>;
  for (const bool stop : {false, true}) {
    GuessGuard guard("refused tries");
    const auto t0 = Clock::now();
    EXPECT_EQ(guard.Refused("10.0.0.1", t0), Lines{"1 refused tries from 10.0.0.1 since the last report"});
    EXPECT_EQ(guard.Refused("10.0.0.2", t0), Lines{"1 refused tries from 10.0.0.2 since the last report"});
    EXPECT_EQ(guard.Refused("10.0.0.1", t0 + 1s),
              Lines{"1 refused tries from 1 other address (10.0.0.1) since the last report"});
    for (int i = 2; i < 10; ++i) EXPECT_EQ(guard.Refused("10.0.0.1", t0 + i * 1s), Lines{});
    EXPECT_EQ(guard.NextDue(), t0 + 61s);
    EXPECT_EQ(guard.TakeDue(t0 + 60s, false), Lines{});
    EXPECT_EQ(guard.TakeDue(stop ? t0 + 10s : t0 + 61s, stop),
              Lines{"8 refused tries from 1 other address (10.0.0.1) since the last report"});
    EXPECT_EQ(guard.NextDue(), std::nullopt);
  }
}

}  // namespace
}  // namespace velmora::server
