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
  std::vector<uint8_t> lastDiffers = *a;
  lastDiffers.back() ^= 0x80;
  EXPECT_FALSE(ConstantTimeEqual(*a, lastDiffers));
  EXPECT_TRUE(ConstantTimeEqual({}, {}));
}

// The PBKDF2-HMAC-SHA256 vectors of RFC 7914, section 11, and the commonly published ones for
// "password" / "salt".
TEST(HmacSha256Test, Pbkdf2DerivesThePublishedKeys) {
  struct Case {
    std::string password, salt;
    int iterations;
    size_t length;
    std::string hex;
  };
  const Case cases[] = {
      {"password", "salt", 1, 32, "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
      {"password", "salt", 2, 32, "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
      {"passwd", "salt", 1, 64,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
       "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> key(c.length);
    ASSERT_TRUE(Pbkdf2HmacSha256(c.password, Bytes(c.salt), c.iterations, key)) << c.password;
    EXPECT_EQ(Hex(key), c.hex) << c.password << " " << c.iterations;
  }
}

}  // namespace
}  // namespace velmora::crypto
