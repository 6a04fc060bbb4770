/*
 * Tests the little-endian writer and reader: the writer's exact bytes for integers and each string
 * form, a round trip of every form through the reader, a table of inputs that each read must
 * refuse without moving, and edge cases of lengths, zero-terminated strings and counts. The
 * expected bytes set down the wire format: a 4-byte signed length before string bytes, -1 for an
 * absent byte string, and fixed text cut or zero-padded to its width.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/persist/le_reader.h"
#include "platform/persist/le_writer.h"

namespace velmora::persist {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(LeWriter, WritesLittleEndianAndStringForms) {
  LeWriter w;
  w.WriteU16(0x1234);
  w.WriteI32(-2);
  w.WriteString("ab");
  w.WriteString("");
  w.WriteByteString(std::nullopt);
  w.WriteZeroTerminatedString("x");
  w.WriteFixedText("hello", 3);
  w.WriteFixedText("z", 4);
  // Traced: 0x1234 gives 34 12; -2 gives FE FF FF FF; "ab" gives length 2 then a, b; "" gives
  // length 0 and no bytes; nullopt gives FF FF FF FF; "x" zero-terminated gives length 2 (the
  // terminator counted) then x, 0; "hello" at width 3 gives h, e, l; "z" at width 4 gives z and
  // three zeros.
  const Bytes expected = {0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0,
                          0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 'x', 0, 'h', 'e', 'l', 'z', 0, 0, 0};
  EXPECT_EQ(w.Bytes(), expected);
}

TEST(LeReader, RoundTripsEveryForm) {
  LeWriter w;
  w.WriteU8(7);
  w.WriteI16(-300);
  w.WriteU32(0xDEADBEEF);
  w.WriteByteString(std::string("text"));
  w.WriteByteString(std::nullopt);
  w.WriteZeroTerminatedString("zt");
  w.WriteFixedText("127.0.0.1", 32);
  LeReader r(w.Bytes());
  uint8_t u8 = 0;
  int16_t i16 = 0;
  uint32_t u32 = 0;
  std::optional<std::string> s1, s2;
  std::string zt, fixed;
  ASSERT_TRUE(r.ReadU8(u8) && r.ReadI16(i16) && r.ReadU32(u32));
  ASSERT_TRUE(r.ReadByteString(s1) && r.ReadByteString(s2));
  ASSERT_TRUE(r.ReadZeroTerminatedString(zt) && r.ReadFixedText(32, fixed));
  EXPECT_EQ(u8, 7);
  EXPECT_EQ(i16, -300);
  EXPECT_EQ(u32, 0xDEADBEEFu);
  EXPECT_EQ(s1, "text");
  EXPECT_EQ(s2, std::nullopt);
  EXPECT_EQ(zt, "zt");
  EXPECT_EQ(fixed, "127.0.0.1");
  // Being at the end shows that fixed text of width 32 consumed all 32 bytes, not just the nine
  // characters.
  EXPECT_TRUE(r.AtEnd());
}

// Every read refuses input that is too short or whose length points past the end, and leaves
// the position unchanged so that a caller can tell where the record broke off.
struct RefusalCase {
  const char* name;
  Bytes input;
  std::function<bool(LeReader&)> read;
};

class LeReaderRefuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(LeReaderRefuses, FailsWithoutMoving) {
  LeReader r(GetParam().input);
  EXPECT_FALSE(GetParam().read(r));
  EXPECT_EQ(r.Position(), 0u);
}

// The lambdas in the table capture nothing, so the outputs they read into live at namespace scope.
std::string s;
std::optional<std::string> os;
std::vector<uint8_t> bytes;
uint32_t count;

INSTANTIATE_TEST_SUITE_P(
    Cases, LeReaderRefuses,
    ::testing::Values(
        RefusalCase{"u8_empty", {}, [](LeReader& r) { uint8_t v; return r.ReadU8(v); }},
        RefusalCase{"i16_one_byte", {1}, [](LeReader& r) { int16_t v; return r.ReadI16(v); }},
        RefusalCase{"u32_three_bytes", {1, 2, 3}, [](LeReader& r) { uint32_t v; return r.ReadU32(v); }},
        RefusalCase{"length_cut", {5, 0}, [](LeReader& r) { return r.ReadString(s); }},
        RefusalCase{"length_past_end", {5, 0, 0, 0, 'a', 'b'}, [](LeReader& r) { return r.ReadString(s); }},
        RefusalCase{"huge_length", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}, [](LeReader& r) { return r.ReadByteString(os); }},
        RefusalCase{"over_cap", {3, 0, 0, 0, 'a', 'b', 'c'}, [](LeReader& r) { return r.ReadString(s, 2); }},
        RefusalCase{"zero_terminated_cut", {4, 0, 0, 0, 'a', 0}, [](LeReader& r) { return r.ReadZeroTerminatedString(s); }},
        RefusalCase{"fixed_short", {'a', 'b'}, [](LeReader& r) { return r.ReadFixedText(32, s); }},
        RefusalCase{"bytes_short", {1, 2}, [](LeReader& r) { return r.ReadBytes(3, bytes); }},
        RefusalCase{"skip_short", {1}, [](LeReader& r) { return r.Skip(2); }},
        RefusalCase{"count_beyond_items", {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, [](LeReader& r) { return r.ReadCount(count, 8); }},
        RefusalCase{"count_huge", {0xFF, 0xFF, 0xFF, 0xFF}, [](LeReader& r) { return r.ReadCount(count, 1); }}),
    [](const auto& tc) { return tc.param.name; });

TEST(LeReader, NegativeAndZeroLengthsCarryNoBytes) {
  // The three lengths are 0, -2 and -1; none carries payload bytes, which is why the reader ends
  // exactly after the twelve length bytes.
  const Bytes input = {0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  LeReader r(input);
  std::optional<std::string> a, b, c;
  ASSERT_TRUE(r.ReadByteString(a) && r.ReadByteString(b) && r.ReadByteString(c));
  EXPECT_EQ(a, "");
  EXPECT_EQ(b, "");  // -2: empty, not unset
  EXPECT_EQ(c, std::nullopt);
  EXPECT_TRUE(r.AtEnd());
}

TEST(LeReader, ZeroTerminatedStringStopsAtFirstZero) {
  // The length 5 covers a, b, 0, c, 0, but the text ends at the first zero, giving "ab".
  const Bytes input = {5, 0, 0, 0, 'a', 'b', 0, 'c', 0};
  LeReader r(input);
  std::string out;
  ASSERT_TRUE(r.ReadZeroTerminatedString(out));
  EXPECT_EQ(out, "ab");
}

TEST(LeReader, CountAcceptsWhatFits) {
  // Two items of 4 bytes each need 8 bytes, exactly the 8 that follow the count.
  const Bytes input = {2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  LeReader r(input);
  uint32_t n = 0;
  ASSERT_TRUE(r.ReadCount(n, 4));
  EXPECT_EQ(n, 2u);
}

}  // namespace
}  // namespace velmora::persist
