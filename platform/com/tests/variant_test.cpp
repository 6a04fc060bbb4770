/*
 * Checks the type word and array layout produced by Variant's factory functions.
 */
#include <gtest/gtest.h>

#include "platform/com/variant.h"

namespace velmora::com {
namespace {

TEST(Variant, ByteArrayKeepsTheSettingsTypeWord) {
  const Variant v = Variant::ByteArray({1, 2, 3});
  // vt is exactly 0x2000, with the element type kept apart in array->elementType.
  EXPECT_EQ(v.vt, 0x2000);
  ASSERT_TRUE(v.array.has_value());
  EXPECT_EQ(v.array->elementType, VT_UI1);
  EXPECT_EQ(v.array->lowerBound, 0);
  EXPECT_EQ(v.array->data, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(Variant, ScalarTypeWords) {
  // These follow the usual VARIANT numbering; scalars carry no array.
  EXPECT_EQ(Variant::I2(1).vt, 2);
  EXPECT_EQ(Variant::I4(1).vt, 3);
  EXPECT_EQ(Variant::R4(1).vt, 4);
  EXPECT_EQ(Variant::R8(1).vt, 5);
  EXPECT_EQ(Variant::UI1(1).vt, 17);
  EXPECT_EQ(Variant::Bstr("x").vt, 8);
  EXPECT_FALSE(Variant::I4(7).array.has_value());
}

}  // namespace
}  // namespace velmora::com
