/*
 * Checks Guid's field-by-field literal parsing, its upper-case braced formatting, Parse's
 * acceptance of both spellings and its refusals, and null and ordering.
 */
#include <gtest/gtest.h>

#include "platform/com/guid.h"

namespace velmora::com {
namespace {

TEST(Guid, FormatsUpperCaseWithBraces) {
  // Lower-case input is printed upper-case, so ToString normalises case.
  constexpr Guid g = Guid::Literal("{528b0824-f961-4fe4-8fa3-00b4bea90b11}");
  EXPECT_EQ(g.data1, 0x528B0824u);
  EXPECT_EQ(g.data2, 0xF961);
  EXPECT_EQ(g.data3, 0x4FE4);
  // data4 takes the "8FA3" group and then the last twelve digits as six bytes, so data4[0] is 0x8F
  // and data4[7] is the final 0x11.
  EXPECT_EQ(g.data4[0], 0x8F);
  EXPECT_EQ(g.data4[7], 0x11);
  EXPECT_EQ(g.ToString(), "{528B0824-F961-4FE4-8FA3-00B4BEA90B11}");
}

TEST(Guid, ParseAcceptsBracedAndBareForms) {
  const auto a = Guid::Parse("{B0C373F7-8AC3-4E67-B00F-D45B3D50FBA4}");
  const auto b = Guid::Parse("b0c373f7-8ac3-4e67-b00f-d45b3d50fba4");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(Guid::Parse(a->ToString()), a);
}

TEST(Guid, ParseRefusesMalformedText) {
  // Each case breaks one rule: empty, bare braces, no closing brace, a non-hex digit, a misplaced
  // dash, and parentheses instead of braces.
  for (const char* text : {"", "{}", "{B0C373F7-8AC3-4E67-B00F-D45B3D50FBA4", "B0C373F7-8AC3-4E67-B00F-D45B3D50FBAZ",
                           "B0C373F78AC3-4E67-B00F-D45B3D50FBA4-", "(B0C373F7-8AC3-4E67-B00F-D45B3D50FBA4)"}) {
    EXPECT_FALSE(Guid::Parse(text).has_value()) << text;
  }
}

TEST(Guid, NullAndOrdering) {
  EXPECT_TRUE(GUID_NULL.IsNull());
  EXPECT_FALSE(Guid::Literal("{00000000-0000-0000-0000-000000000001}").IsNull());
  // Defaulted <=> compares the fields in order as unsigned values, so the all-zero id sorts below
  // any other.
  EXPECT_LT(GUID_NULL, Guid::Literal("{00000000-0000-0000-0000-000000000001}"));
}

}  // namespace
}  // namespace velmora::com
