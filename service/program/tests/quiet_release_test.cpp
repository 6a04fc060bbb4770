#include "service/program/quiet_release.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::program {
namespace {

struct QuietCase {
  const char* name;
  int quietLooks;
  const char* looks;     // per upkeep look: 'a' when a plug-in object was made since the last one
  const char* expected;  // per look: 'n' the unused modules noted, 'r' released, '-' nothing
};

// What each look does: the release comes once, `quietLooks` looks after the last activity, with
// the modules noted at the first quiet look; activity in between starts the spell again.
class QuietReleaseLooks : public ::testing::TestWithParam<QuietCase> {};

TEST_P(QuietReleaseLooks, ReleaseOnceAfterTheQuietLooks) {
  const QuietCase& c = GetParam();
  uint64_t activity = 0;
  std::string done;
  QuietRelease release(c.quietLooks, {[&] { return activity; }, [&] { done += 'n'; }, [&] { done += 'r'; }});
  std::string seen;
  for (const char look : std::string(c.looks)) {
    if (look == 'a') ++activity;
    done.clear();
    release.Look();
    seen += done.empty() ? "-" : done;
  }
  EXPECT_EQ(seen, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Spells, QuietReleaseLooks,
    ::testing::Values(QuietCase{"IdleFromTheStartDoesNothing", 3, "......", "------"},
                      QuietCase{"OneRoundThenQuiet", 3, "a......", "-n-r---"},
                      QuietCase{"ActivityStartsTheSpellAgain", 3, "a.a....", "-n-n-r-"},
                      QuietCase{"ASecondRoundAfterTheRelease", 3, "a...a...", "-n-r-n-r"},
                      QuietCase{"ModulesNeedTwoLooks", 1, "a...", "-nr-"}),
    [](const ::testing::TestParamInfo<QuietCase>& param) { return param.param.name; });

}  // namespace
}  // namespace velmora::program
