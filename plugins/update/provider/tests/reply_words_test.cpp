/*
 * Tables how a reply text is matched against a word table in three ways: by its first word, by the
 * whole text, or by a table word found anywhere in it. Each row gives all three results for one
 * text, with nullopt for no match. The rows thus show side by side where the ways differ in letter
 * case, in the position of the word and in which table word wins.
 */
#include "plugins/update/provider/reply_words.h"

#include <gtest/gtest.h>

#include "plugins/common/plugin_ids.h"

namespace velmora::provider {
namespace {

using plugins::kStatusCritical;
using plugins::kStatusError;
using plugins::kStatusOk;

// error-auth stands before error so that the contained-word search, which takes the first table
// word found in table order, reports error-auth-voided as Critical and not as Error.
constexpr ReplyWord kWords[] = {
    {"success", kStatusOk}, {"error-auth", kStatusCritical}, {"error", kStatusError}, {"!yours", kStatusCritical}};

// Only a space ends the first word. A leading space or a tab before the first space leaves the
// whole text as the word.
TEST(FirstWord, IsTheTextBeforeTheFirstSpaceUnlessItLeads) {
  EXPECT_EQ(FirstWord("good 203.0.113.7"), "good");
  EXPECT_EQ(FirstWord("good"), "good");
  EXPECT_EQ(FirstWord(" good 203.0.113.7"), " good 203.0.113.7");
  EXPECT_EQ(FirstWord("good\t1.2.3.4"), "good\t1.2.3.4");
  EXPECT_EQ(FirstWord(""), "");
}

struct ClassifyCase {
  std::string text;
  std::optional<int16_t> firstWord;
  std::optional<int16_t> whole;
  std::optional<int16_t> contained;
};

void PrintTo(const ClassifyCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.text); }

class Classifies : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(Classifies, ByFirstWordWholeTextAndContainedWord) {
  const ClassifyCase& c = GetParam();
  EXPECT_EQ(ClassifyFirstWord(c.text, kWords), c.firstWord);
  EXPECT_EQ(ClassifyWhole(c.text, kWords), c.whole);
  EXPECT_EQ(ClassifyContainedWord(c.text, kWords), c.contained);
}

// The empty text matches nothing in any of the three ways.
INSTANTIATE_TEST_SUITE_P(
    Table, Classifies,
    ::testing::Values(ClassifyCase{"success", kStatusOk, kStatusOk, kStatusOk},
                      // First word and whole line ignore case; a contained word does not.
                      ClassifyCase{"SUCCESS 1.2.3.4", kStatusOk, std::nullopt, std::nullopt},
                      ClassifyCase{"update: success.", std::nullopt, std::nullopt, kStatusOk},
                      ClassifyCase{"<b>success</b>", std::nullopt, std::nullopt, kStatusOk},
                      // A contained word is found anywhere, also inside a longer word; a first
                      // word or a whole line is compared whole.
                      ClassifyCase{"unsuccessful", std::nullopt, std::nullopt, kStatusOk},
                      ClassifyCase{"successful update", std::nullopt, std::nullopt, kStatusOk},
                      ClassifyCase{"errors", std::nullopt, std::nullopt, kStatusError},
                      ClassifyCase{"x!yours", std::nullopt, std::nullopt, kStatusCritical},
                      // The first table word found decides, in table order.
                      ClassifyCase{"error-auth-voided", std::nullopt, std::nullopt, kStatusCritical},
                      ClassifyCase{"error: success", std::nullopt, std::nullopt, kStatusOk},
                      ClassifyCase{"error-x", std::nullopt, std::nullopt, kStatusError},
                      ClassifyCase{"!YOURS", kStatusCritical, kStatusCritical, std::nullopt},
                      ClassifyCase{"", std::nullopt, std::nullopt, std::nullopt}));

}  // namespace
}  // namespace velmora::provider
