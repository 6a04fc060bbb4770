/*
 * Tests ByteString's encoding. Each form in the parameterized suite must write the expected bytes,
 * report its length and text, and read back equal. Two further tests cover negative lengths other
 * than -1 and reads that run out of data.
 */
#include "protocol/records/byte_string.h"

#include <gtest/gtest.h>

#include "protocol/records/tests/hex.h"

namespace velmora::records {
namespace {

using testing::Hex;

// Starts from a non-empty text, so a Read that left the old value would fail the caller's equality
// checks; it also requires every byte to be consumed.
ByteString ReadBack(const std::vector<uint8_t>& bytes) {
  persist::LeReader reader(bytes);
  ByteString value = ByteString::FromText("previous");
  EXPECT_TRUE(value.Read(reader));
  EXPECT_TRUE(reader.AtEnd());
  return value;
}

struct Form {
  const char* name;
  ByteString value;
  const char* hex;
  int32_t length;
  std::optional<std::string> text;
  friend void PrintTo(const Form& form, std::ostream* os) { *os << form.name; }
};

class ByteStringForms : public ::testing::TestWithParam<Form> {};

TEST_P(ByteStringForms, WriteTheirLengthAndBytesAndReadBackEqual) {
  const Form& form = GetParam();
  persist::LeWriter writer;
  form.value.Write(writer);
  EXPECT_EQ(writer.Bytes(), Hex(form.hex));
  EXPECT_EQ(form.value.Length(), form.length);
  EXPECT_EQ(form.value.CopyText(), form.text);
  EXPECT_EQ(ReadBack(writer.Bytes()), form.value);
}

// The inner zero gives this string length 3, but its text stops at "a".
const uint8_t kRaw[] = {'a', 0, 'b'};

INSTANTIATE_TEST_SUITE_P(
    All, ByteStringForms,
    ::testing::Values(
        Form{"Unset", ByteString(), "FF FF FF FF", -1, std::nullopt},
        Form{"Empty", ByteString::Empty(), "00 00 00 00", 0, std::nullopt},
        Form{"Text", ByteString::FromText("abc"), "04 00 00 00 61 62 63 00", 4, "abc"},
        Form{"ZeroAlone", ByteString::FromText(""), "01 00 00 00 00", 1, ""},
        Form{"RawWithInnerZero", ByteString::FromBytes(kRaw), "03 00 00 00 61 00 62", 3, "a"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// F9 FF FF FF is -7 as a little-endian two's-complement int32.
TEST(ByteString, KeepsANegativeLengthOtherThanMinusOneAsItWasRead) {
  const auto bytes = Hex("F9 FF FF FF");
  const ByteString value = ReadBack(bytes);
  EXPECT_EQ(value.Length(), -7);
  EXPECT_FALSE(value.HasBytes());
  EXPECT_FALSE(value.IsUnset());
  EXPECT_EQ(value.CopyBytes(), std::nullopt);
  persist::LeWriter writer;
  value.Write(writer);
  EXPECT_EQ(writer.Bytes(), bytes);
}

TEST(ByteString, ReadThatRunsOutLeavesTheStringAsItWas) {
  // Each input ends early: with no length at all, half a length, a length of 5 with only four
  // bytes, and the largest int32 length with a single byte.
  for (const char* hex : {"", "05 00", "05 00 00 00 61 62 63 64", "FF FF FF 7F 00"}) {
    const auto bytes = Hex(hex);
    persist::LeReader reader(bytes);
    ByteString value = ByteString::FromText("kept");
    EXPECT_FALSE(value.Read(reader)) << hex;
    EXPECT_EQ(value, ByteString::FromText("kept")) << hex;
  }
}

}  // namespace
}  // namespace velmora::records
