/*
 * Checks that ASCII letters match in any case and that other bytes, including punctuation and
 * UTF-8 sequences, must match exactly.
 */
#include "platform/text/ascii_case.h"

#include <gtest/gtest.h>

namespace velmora::text {
namespace {

TEST(AsciiCase, ComparesLettersWithoutRegardToCase) {
  EXPECT_TRUE(EqualsNoCase("Content-Length", "content-LENGTH"));
  EXPECT_TRUE(EqualsNoCase("", ""));
  EXPECT_FALSE(EqualsNoCase("good", "goo"));
  EXPECT_FALSE(EqualsNoCase("[", "{"));  // only letters fold
  // The two-byte UTF-8 forms of a lower- and upper-case letter differ only outside A-Z, so they do
  // not match.
  EXPECT_FALSE(EqualsNoCase("\xc3\xa9", "\xc3\x89"));
  EXPECT_TRUE(StartsWithNoCase("TEXT/plain", "text/"));
  EXPECT_FALSE(StartsWithNoCase("tex", "text/"));
}

}  // namespace
}  // namespace velmora::text
