/*
 * Tests the local SHA-256, HMAC-SHA256 and PBKDF2 against published vectors and against OpenSSL's
 * EVP_Digest, HMAC and PKCS5_PBKDF2_HMAC, which this test calls directly, and checks RandomBytes
 * and ConstantTimeEqual. Digest hashes a message in one Update, and Hex writes bytes as lower-case
 * hex so results compare with the vector strings.
 */
#include "platform/crypto/hmac_sha256.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>

namespace velmora::crypto {
namespace {

// Copies the characters without a terminator, so the bytes are exactly the text's.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Two digits per byte, high nibble first.
std::string Hex(std::span<const uint8_t> bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// One Update of the whole message, then Final.
Sha256Bytes Digest(std::span<const uint8_t> message) {
  Sha256 hash;
  hash.Update(message);
  return hash.Final();
}

// The published vectors: the empty message, one block, a message whose padding needs a second
// block (56 bytes), two blocks (112 bytes) and a million bytes given in pieces of 1000.
TEST(Sha256Test, MatchesThePublishedVectors) {
  EXPECT_EQ(Hex(Digest({})), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Hex(Digest(Bytes("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Hex(Digest(Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(Hex(Digest(Bytes("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmn"
                             "hijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu"))),
            "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
  // A thousand updates of 1000 bytes each; 1000 is 15 blocks and 40 bytes, so most calls leave a
  // partial block buffered for the next.
  Sha256 million;
  const std::vector<uint8_t> thousand(1000, 'a');
  for (int i = 0; i < 1000; ++i) million.Update(thousand);
  EXPECT_EQ(Hex(million.Final()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Every message length across the first blocks, given whole or in uneven pieces, and every key
// length across the block size (hashed when longer), against OpenSSL's own functions; and PBKDF2
// with several iterations and a key of two blocks and a half.
TEST(Sha256Test, AgreesWithOpenSslAtEveryLengthAndKey) {
  std::vector<uint8_t> message;
  // Lengths 0 through 200 reach past three full blocks, covering the padding cases at every
  // offset.
  for (size_t length = 0; length <= 200; ++length) {
    // Failures are reported with the length they occurred at.
    SCOPED_TRACE(length);
    std::array<uint8_t, 32> expected{};
    unsigned int size = 0;
    ASSERT_EQ(EVP_Digest(message.data(), message.size(), expected.data(), &size, EVP_sha256(), nullptr), 1);
    EXPECT_EQ(Digest(message), expected);
    Sha256 pieces;
    // Pieces of 7 bytes; since 7 does not divide 64, piece ends land at changing offsets inside a
    // block.
    for (size_t at = 0; at < message.size(); at += 7) {
      pieces.Update(std::span(message).subspan(at, std::min<size_t>(7, message.size() - at)));
    }
    EXPECT_EQ(pieces.Final(), expected);

    // The growing message also serves as the HMAC key, so keys of 0 to 200 bytes are tried:
    // shorter than, equal to and longer than the 64-byte block.
    const std::vector<uint8_t> data = Bytes("the message");
    ASSERT_TRUE(HMAC(EVP_sha256(), message.data(), static_cast<int>(message.size()), data.data(), data.size(),
                     expected.data(), &size));
    EXPECT_EQ(HmacSha256(message, data), expected);
    // Appends one byte so the next round is one longer; the value is truncated to 8 bits, e.g. 11
    // for length 0 and 48 for length 1.
    message.push_back(static_cast<uint8_t>(length * 37 + 11));
  }
  const std::vector<uint8_t> salt = Bytes("a salt of some bytes");
  // One iteration uses only the first HMAC; 2, 3 and 1000 run the xor loop.
  for (int iterations : {1, 2, 3, 1000}) {
    // 80 bytes need three PBKDF2 blocks, the third copied only up to 16 bytes by the min in
    // Pbkdf2HmacSha256.
    std::vector<uint8_t> expected(80), actual(80);
    // The password length 9 is given explicitly to OpenSSL.
    ASSERT_EQ(PKCS5_PBKDF2_HMAC("pass word", 9, salt.data(), static_cast<int>(salt.size()), iterations, EVP_sha256(),
                                static_cast<int>(expected.size()), expected.data()),
              1);
    ASSERT_TRUE(Pbkdf2HmacSha256("pass word", salt, iterations, actual));
    EXPECT_EQ(actual, expected) << iterations;
  }
}

// Test cases 1 and 2 of RFC 4231.
TEST(HmacSha256Test, MatchesTheRfcVectors) {
  // A 20-byte key, shorter than a block, so it is padded and not hashed.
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
  // Two independent 32-byte draws are expected to differ.
  EXPECT_NE(*a, *b);
  EXPECT_TRUE(ConstantTimeEqual(*a, *a));
  EXPECT_FALSE(ConstantTimeEqual(*a, *b));
  // Unequal lengths give false before any byte is compared.
  EXPECT_FALSE(ConstantTimeEqual(*a, std::span(*a).first(31)));
  std::vector<uint8_t> lastDiffers = *a;
  // Only the last byte differs, so the comparison must reach the end to see it.
  lastDiffers.back() ^= 0x80;
  EXPECT_FALSE(ConstantTimeEqual(*a, lastDiffers));
  // With two empty spans the loop never runs and the accumulator stays zero.
  EXPECT_TRUE(ConstantTimeEqual({}, {}));
}

// The PBKDF2-HMAC-SHA256 vectors of RFC 7914, section 11, and the commonly published ones for
// "password" / "salt".
TEST(HmacSha256Test, Pbkdf2DerivesThePublishedKeys) {
  // Each case gives the password, salt, iteration count, key length and expected key in hex.
  struct Case {
    std::string password, salt;
    int iterations;
    size_t length;
    std::string hex;
  };
  const Case cases[] = {
      {"password", "salt", 1, 32, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
      {"password", "salt", 2, 32, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
      {"passwd", "salt", 1, 64,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
       "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
      {"Password", "NaCl", 80000, 64,
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
       "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
  };
  // A length of 64 takes two PBKDF2 blocks, with block indices 1 and 2 in the salt.
  for (const Case& c : cases) {
    std::vector<uint8_t> key(c.length);
    ASSERT_TRUE(Pbkdf2HmacSha256(c.password, Bytes(c.salt), c.iterations, key)) << c.password;
    EXPECT_EQ(Hex(key), c.hex) << c.password << " " << c.iterations;
  }
}

}  // namespace
}  // namespace velmora::crypto
