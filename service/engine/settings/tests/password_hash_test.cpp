#include <gtest/gtest.h>

#include "service/engine/settings/password_hash.h"

namespace velmora::engine {
namespace {

TEST(PasswordHash, HashVerifiesOnlyTheRightPasswordAndIsSalted) {
  const std::string a = HashPassword("s3cret");
  const std::string b = HashPassword("s3cret");
  EXPECT_TRUE(IsPasswordHash(a));
  EXPECT_EQ(a.find("s3cret"), std::string::npos);
  EXPECT_NE(a, b);
  EXPECT_TRUE(VerifyPassword(a, "s3cret"));
  EXPECT_TRUE(VerifyPassword(b, "s3cret"));
  for (const char* wrong : {"", "s3cre", "s3cret ", "S3cret"}) EXPECT_FALSE(VerifyPassword(a, wrong)) << wrong;
  EXPECT_FALSE(VerifyPassword(a, std::string("s3cret\0", 7)));
  EXPECT_FALSE(VerifyPassword(a, std::string("s3cret\0\0", 8)));
}

TEST(PasswordHash, PlainValuesFromOlderVersionsCompareExactly) {
  EXPECT_TRUE(VerifyPassword("old", "old"));
  EXPECT_FALSE(VerifyPassword("old", "Old"));
  EXPECT_FALSE(VerifyPassword("old", "old2"));
  EXPECT_TRUE(VerifyPassword("", ""));
  EXPECT_FALSE(VerifyPassword("", "x"));
  EXPECT_EQ(HashPassword(""), "");
}

TEST(PasswordHash, DamagedHashTextsNeverVerify) {
  for (const char* damaged : {"$pbkdf2-sha256$", "$pbkdf2-sha256$x$00$00", "$pbkdf2-sha256$1000$zz$00",
                              "$pbkdf2-sha256$1000$00$", "$pbkdf2-sha256$0$00$00"}) {
    EXPECT_FALSE(VerifyPassword(damaged, "")) << damaged;
    EXPECT_FALSE(VerifyPassword(damaged, damaged)) << damaged;
    EXPECT_FALSE(IsPasswordHash(damaged)) << damaged;
    EXPECT_TRUE(IsDamagedPasswordHash(damaged)) << damaged;
  }
}

// Any one byte of the marker changed (the file around it intact): the value is a damaged hash,
// not an old plain password, so neither its own text nor the password it held logs in.
TEST(PasswordHash, AHashWithAByteOfItsMarkerChangedIsDamagedNotPlain) {
  const std::string hash = HashPassword("s3cret");
  for (size_t at = 0; at < kPasswordHashPrefix.size(); ++at) {
    for (const char replacement : {'\x01', 'X', '$', '\xFF'}) {
      std::string flipped = hash;
      if (flipped[at] == replacement) continue;
      flipped[at] = replacement;
      EXPECT_FALSE(IsPasswordHash(flipped)) << flipped;
      EXPECT_TRUE(IsDamagedPasswordHash(flipped)) << flipped;
      EXPECT_FALSE(VerifyPassword(flipped, flipped)) << flipped;
      EXPECT_FALSE(VerifyPassword(flipped, "s3cret")) << flipped;
    }
  }
  // The body behind a marker that is damaged beyond recognition still marks a hash.
  const std::string body = hash.substr(hash.find('$', 1));
  EXPECT_TRUE(IsDamagedPasswordHash("$garbled-marker" + body));
  EXPECT_FALSE(VerifyPassword("$garbled-marker" + body, "$garbled-marker" + body));
}

// Old plain passwords, dollar signs and all, are still plain passwords.
TEST(PasswordHash, PlainValuesAreNotTakenForDamagedHashes) {
  for (const char* plain : {"", "legacy", "pa$$1$$ab", "$", "$1$ab$cd", "$pbkdf2", "correct horse battery staple"}) {
    EXPECT_FALSE(IsDamagedPasswordHash(plain)) << plain;
    EXPECT_FALSE(IsPasswordHash(plain)) << plain;
    EXPECT_TRUE(VerifyPassword(plain, plain)) << plain;
  }
  EXPECT_FALSE(IsDamagedPasswordHash(HashPassword("s3cret")));
}

}  // namespace
}  // namespace velmora::engine
