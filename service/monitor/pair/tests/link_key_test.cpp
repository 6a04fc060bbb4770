/*
 * Checks the pair's link key: it is created once with mode 0600 under a temporary machine root and
 * loaded back unchanged, it is refused when others can read it or its text is no key, and its
 * proof holds only for the same key, role and challenges in the same order.
 */
#include "service/monitor/pair/link_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/persist/atomic_file.h"
#include "testsupport/temp_root.h"

namespace velmora::pair {
namespace {

TEST(LinkKeyTest, CreatedOnceWithMode0600AndLoaded) {
  testing::TempMachineRoot root;
  std::string why;
  // With no key file yet, loading fails and gives a reason saying it does not exist.
  EXPECT_FALSE(LoadLinkKey(why));
  EXPECT_NE(why.find("does not exist"), std::string::npos);
  ASSERT_EQ(CreateLinkKeyIfMissing(why), persist::Creation::kCreated) << why;
  struct stat st {};
  ASSERT_EQ(::stat(LinkKeyPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const auto key = LoadLinkKey(why);
  ASSERT_TRUE(key) << why;
  EXPECT_EQ(key->size(), kLinkKeySize);
  EXPECT_EQ(CreateLinkKeyIfMissing(why), persist::Creation::kExists);
  EXPECT_EQ(LoadLinkKey(why), key);  // not replaced
}

TEST(LinkKeyTest, RefusesKeysOthersCanReadAndKeysThatAreNotKeys) {
  testing::TempMachineRoot root;
  std::string why;
  ASSERT_EQ(CreateLinkKeyIfMissing(why), persist::Creation::kCreated);
  ASSERT_EQ(::chmod(LinkKeyPath().c_str(), 0644), 0);
  EXPECT_FALSE(LoadLinkKey(why));
  EXPECT_NE(why.find("read by others"), std::string::npos);

  // Empty, short, half-length and non-hex texts are each refused, even at mode 0600.
  for (const std::string text : {"", "abc", "0123456789abcdef", "zz23456789abcdef0123456789abcdef"}) {
    ASSERT_TRUE(persist::WriteFileAtomic(LinkKeyPath(), text, 0600));
    EXPECT_FALSE(LoadLinkKey(why)) << text;
  }
  // Thirty-two hex digits in mixed case load despite the leading space and trailing newline.
  ASSERT_TRUE(persist::WriteFileAtomic(LinkKeyPath(), std::string(" 0123456789ABCDEF0123456789abcdef\n"), 0600));
  EXPECT_TRUE(LoadLinkKey(why)) << why;
}

TEST(LinkKeyTest, ProofNeedsTheKeyTheRoleAndBothChallenges) {
  const LinkKey key(32, 7);
  const LinkKey other(32, 8);
  const std::vector<uint8_t> a(32, 1);
  const std::vector<uint8_t> s(32, 2);
  const auto proof = LinkProof(key, LinkRole::kActive, s, a);
  ASSERT_EQ(proof.size(), 32u);
  EXPECT_TRUE(CheckLinkProof(key, LinkRole::kActive, s, a, proof));
  EXPECT_FALSE(CheckLinkProof(other, LinkRole::kActive, s, a, proof));
  EXPECT_FALSE(CheckLinkProof(key, LinkRole::kStandby, s, a, proof));  // not reflected back
  // The same two challenges swapped give a different proof.
  EXPECT_FALSE(CheckLinkProof(key, LinkRole::kActive, a, s, proof));
  EXPECT_FALSE(CheckLinkProof(key, LinkRole::kActive, s, a, std::span(proof).first(31)));
}

}  // namespace
}  // namespace velmora::pair
