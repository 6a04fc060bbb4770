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
  }
}

}  // namespace
}  // namespace velmora::engine
