#include "service/program/quiet_release.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::program {
namespace {

struct QuietCase {
  const char* name;
  int quietLooks;
  // per upkeep look: 'a' when a plug-in object was made since the last one, '2' a look that
  // stands for two (the one before it skipped), '.' a plain look
  const char* looks;
  // per look, apart: 'n' a look at the modules (the first notes the unused ones, the release's
  // unloads them), 't' the heap trimmed, '-' nothing
  const char* expected;
  bool modulesWait = true;  // whether the noting look finds a module unused, to go at a later look
};

// What each look does: the release comes once, `quietLooks` looks after the last activity, with
// the modules noted at the first quiet look; activity in between starts the spell again. When
// the noting look finds no module unused, the heap is trimmed at once and the spell ends there.
class QuietReleaseLooks : public ::testing::TestWithParam<QuietCase> {};

TEST_P(QuietReleaseLooks, ReleaseOnceAfterTheQuietLooks) {
  const QuietCase& c = GetParam();
  uint64_t activity = 0;
  std::string done;
  QuietRelease release(c.quietLooks, {[&] { return activity; },
                                      [&] {
                                        done += 'n';
                                        return c.modulesWait;
                                      },
                                      [&] { done += 't'; }});
  std::string seen;
  for (const char look : std::string(c.looks)) {
    if (look == 'a') ++activity;
    done.clear();
    release.Look(look == '2' ? 2 : 1);
    seen += (seen.empty() ? "" : " ") + (done.empty() ? "-" : done);
  }
  EXPECT_EQ(seen, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Spells, QuietReleaseLooks,
    ::testing::Values(QuietCase{"IdleFromTheStartDoesNothing", 3, "......", "- - - - - -"},
                      QuietCase{"OneRoundThenQuiet", 3, "a......", "- n - nt - - -"},
                      QuietCase{"ActivityStartsTheSpellAgain", 3, "a.a....", "- n - n - nt -"},
                      QuietCase{"ASecondRoundAfterTheRelease", 3, "a...a...", "- n - nt - n - nt"},
                      QuietCase{"ModulesNeedTwoLooks", 1, "a...", "- n nt -"},
                      QuietCase{"ASkippedLookCounts", 3, "a.2..", "- n nt - -"},
                      QuietCase{"ASkippedLookStillNeedsTheNotingLookFirst", 3, "a2...", "- n - nt -"},
                      QuietCase{"SkippedLooksNeverOvershoot", 2, "a.2.a.2", "- n nt - - n nt"},
                      QuietCase{"NoModuleWaitingTrimsAtTheFirstQuietLook", 3, "a.....", "- nt - - - -", false},
                      QuietCase{"NoModuleWaitingStillWaitsForAQuietLook", 3, "a.a.a..", "- nt - nt - nt -", false}),
    [](const ::testing::TestParamInfo<QuietCase>& param) { return param.param.name; });

// The looks left count down to the release, which leaves none.
TEST(QuietRelease, LooksLeftCountDownToTheRelease) {
  uint64_t activity = 0;
  QuietRelease release(3, {[&] { return activity; }, [] { return true; }, [] {}});
  EXPECT_EQ(release.LooksLeft(), 0);  // released when built
  ++activity;
  release.Look();
  EXPECT_EQ(release.LooksLeft(), 3);
  release.Look();
  EXPECT_EQ(release.QuietLooks(), 1);
  EXPECT_EQ(release.LooksLeft(), 2);
  release.Look(2);
  EXPECT_EQ(release.LooksLeft(), 0);
  EXPECT_TRUE(release.Released());
}

}  // namespace
}  // namespace velmora::program
