/*
 * Checks Md5Hex and Md5Digest against known MD5 digests, including inputs that contain zero bytes.
 */
#include "platform/crypto/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::crypto {
namespace {

// RFC 1321's test suite, plus texts with zero bytes, which must be hashed and not cut.
TEST(Md5Hex, MatchesKnownDigests) {
  // Inputs are std::string built with explicit lengths so embedded zero bytes stay part of the
  // message.
  const struct {
    std::string input;
    const char* hex;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
      {std::string(10, '\0'), "a63c90cc3684ad8b0a2176a6a8fe9005"},
  };
  for (const auto& c : cases) {
    // Starts with other text so the check shows that a success overwrites it.
    std::string text = "unchanged";
    ASSERT_TRUE(Md5Hex(c.input, text));
    EXPECT_EQ(text, c.hex) << "input of " << c.input.size() << " bytes";
  }
}

TEST(Md5Digest, GivesTheRawBytesOfTheHexDigest) {
  const auto digest = Md5Digest("abc");
  ASSERT_TRUE(digest.has_value());
  // The first and last raw bytes match the first and last two hex digits of the "abc" digest
  // above.
  EXPECT_EQ((*digest)[0], 0x90);
  EXPECT_EQ((*digest)[15], 0x72);
}

}  // namespace
}  // namespace velmora::crypto
