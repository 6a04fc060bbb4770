/*
 * Tests the shared settings record: the writer's little-endian layout and a reader that gives the
 * same values back, flags, refusals of counts and lengths past the end, which Variants carry a
 * record, and the raw bytes stored for plain Variants.
 */
#include <gtest/gtest.h>

#include "plugins/common/settings_record.h"

namespace velmora::plugins {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(SettingsRecord, WriterLayoutAndReaderRoundTrip) {
  SettingsWriter w;
  w.I32(300);
  w.Text("ab", TextForm::WithZero);
  w.Text("ab", TextForm::WithoutZero);
  w.I16(-2);
  w.List({"x", ""}, TextForm::WithoutZero);
  const Bytes bytes = w.Take();
  // 300 is 0x12C, so 2C 01 00 00; "ab" with zero has length 3 and stores the zero, without zero
  // length 2; -2 in 16 bits is FE FF; the list is count 2, "x" as length 1, and the empty text as
  // length 0 with no bytes.
  EXPECT_EQ(bytes, (Bytes{0x2C, 1, 0, 0, 3, 0, 0, 0, 'a', 'b', 0, 2, 0, 0, 0, 'a', 'b', 0xFE, 0xFF,
                          2, 0, 0, 0, 1, 0, 0, 0, 'x', 0, 0, 0, 0}));
  SettingsReader r(bytes);
  int32_t i = 0;
  int16_t s = 0;
  std::string a, b;
  std::vector<std::string> list;
  ASSERT_TRUE(r.I32(i) && r.Text(a, TextForm::WithZero) && r.Text(b, TextForm::WithoutZero) && r.I16(s) &&
              r.List(list, TextForm::WithoutZero));
  EXPECT_EQ(i, 300);
  EXPECT_EQ(a, "ab");
  EXPECT_EQ(b, "ab");
  EXPECT_EQ(s, -2);
  EXPECT_EQ(list, (std::vector<std::string>{"x", ""}));
  // AtEnd shows the reads used exactly the written bytes, so no field was read with a wrong width.
  EXPECT_TRUE(r.AtEnd());
}

TEST(SettingsRecord, FlagsAreWrittenAsOneOrZeroAndSetOnlyByOne) {
  SettingsWriter w;
  w.Flag(true);
  w.Flag(false);
  w.U32(2);
  const Bytes bytes = w.Take();
  EXPECT_EQ(bytes, (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}));
  SettingsReader r(bytes);
  bool set = false, clear = true, two = true, past = true;
  ASSERT_TRUE(r.Flag(set) && r.Flag(clear) && r.Flag(two));
  EXPECT_TRUE(set);
  EXPECT_FALSE(clear);
  // A stored 2 is not exactly 1, so the flag reads as false although the value is not zero.
  EXPECT_FALSE(two);
  EXPECT_FALSE(r.Flag(past));
  EXPECT_TRUE(past);  // a failed read leaves the flag as it was
}

TEST(SettingsRecord, ReaderRefusesCountsAndLengthsPastTheEnd) {
  std::vector<std::string> list = {"kept"};
  // The count claims 0x7FFFFFFF texts with no bytes behind it, so List fails and the old list
  // stays.
  const Bytes hugeCount = {0xFF, 0xFF, 0xFF, 0x7F};
  SettingsReader huge(hugeCount);
  EXPECT_FALSE(huge.List(list, TextForm::WithoutZero));
  EXPECT_EQ(list, std::vector<std::string>{"kept"});
  std::string text = "kept";
  // Length 9 with one byte left: the text read fails and the string keeps its old value.
  const Bytes cutText = {9, 0, 0, 0, 'a'};
  SettingsReader cut(cutText);
  EXPECT_FALSE(cut.Text(text, TextForm::WithZero));
  EXPECT_EQ(text, "kept");
}

TEST(SettingsRecord, OnlyTheArrayTypeWordCarriesASettingsRecord) {
  EXPECT_EQ(SettingsFromVariant(SettingsToVariant({1, 2})), (Bytes{1, 2}));
  EXPECT_EQ(SettingsToVariant({}).vt, 0x2000);
  com::Variant noArray;
  // VT_ARRAY alone is the type word 0x2000, but with no array set it is still not a record.
  noArray.vt = com::VT_ARRAY;
  EXPECT_FALSE(SettingsFromVariant(noArray).has_value());
  EXPECT_FALSE(SettingsFromVariant(com::Variant::I4(5)).has_value());
  com::Variant typedArray = com::Variant::ByteArray({1});
  typedArray.vt = com::VT_ARRAY | com::VT_UI1;  // not exactly 0x2000
  EXPECT_FALSE(SettingsFromVariant(typedArray).has_value());
}

TEST(SettingsRecord, PlainVariantsAreStoredAsTheirRawBytes) {
  EXPECT_EQ(StoredSettingsBytes(com::Variant::I2(0x0102)), (Bytes{2, 1}));
  EXPECT_EQ(StoredSettingsBytes(com::Variant::I4(-1)), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(StoredSettingsBytes(com::Variant::UI1(7)), (Bytes{7}));
  // 1.0f and 1.0 appear as their IEEE 754 bits in little-endian order.
  EXPECT_EQ(StoredSettingsBytes(com::Variant::R4(1.0f)), (Bytes{0, 0, 0x80, 0x3F}));
  EXPECT_EQ(StoredSettingsBytes(com::Variant::R8(1.0)), (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  EXPECT_EQ(StoredSettingsBytes(com::Variant::ByteArray({9})), (Bytes{9}));
  EXPECT_FALSE(StoredSettingsBytes(com::Variant::Bstr("x")).has_value());
  EXPECT_FALSE(StoredSettingsBytes(com::Variant()).has_value());
}

}  // namespace
}  // namespace velmora::plugins
