#include "platform/crypto/hmac_sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::crypto {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::string Hex(std::span<const uint8_t> bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// Test cases 1 and 2 of RFC 4231.
TEST(HmacSha256Test, MatchesTheRfcVectors) {
  const auto one = HmacSha256(std::vector<uint8_t>(20, 0x0b), Bytes("Hi There"));
  ASSERT_TRUE(one);
  EXPECT_EQ(Hex(*one), "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
  const auto two = HmacSha256(Bytes("Jefe"), Bytes("what do ya want for nothing?"));
  ASSERT_TRUE(two);
  EXPECT_EQ(Hex(*two), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(HmacSha256Test, RandomBytesDifferAndComparisonNeedsEqualBytes) {
  const auto a = RandomBytes(32);
  const auto b = RandomBytes(32);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->size(), 32u);
  EXPECT_NE(*a, *b);
  EXPECT_TRUE(ConstantTimeEqual(*a, *a));
  EXPECT_FALSE(ConstantTimeEqual(*a, *b));
  EXPECT_FALSE(ConstantTimeEqual(*a, std::span(*a).first(31)));
}

}  // namespace
}  // namespace velmora::crypto
