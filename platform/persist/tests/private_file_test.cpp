/*
 * Tests the private-file helpers inside a temporary machine root. CreatePrivateFile must make a
 * file with mode 0600 at most once, call its content maker only for a file it writes, and never
 * write through a dangling link or over a file that appeared meanwhile. ReadPrivateFile must
 * return contents only for a regular file of our own with mode 0600 within a size limit, and
 * otherwise give a reason that names the file.
 */
#include "platform/persist/private_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport/fifo_in_place.h"
#include "testsupport/temp_root.h"

namespace velmora::persist {
namespace {

TEST(PrivateFile, IsCreatedOnceWithMode0600AndNeverReplaced) {
  testing::TempMachineRoot root;
  const std::string path = root.path() + "/secret";
  std::string why;
  int made = 0;
  const auto make = [&]() -> std::optional<std::string> { return "secret " + std::to_string(++made) + "\n"; };
  ASSERT_EQ(CreatePrivateFile(path, make, why), Creation::kCreated) << why;
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(CreatePrivateFile(path, make, why), Creation::kExists);
  // The second call found the file already there, so the counter stayed at 1.
  EXPECT_EQ(made, 1) << "the contents are made only for a file that is written";
  EXPECT_EQ(ReadPrivateFile(path, 100, "the file", why), "secret 1\n");

  // Not even over a dangling link, nor over what a racing writer put there first.
  const std::string link = root.path() + "/link";
  ASSERT_EQ(::symlink((root.path() + "/nowhere").c_str(), link.c_str()), 0);
  EXPECT_EQ(CreatePrivateFile(link, make, why), Creation::kExists);
  // The link's target is still missing, so creation did not write through the link.
  EXPECT_EQ(::access((root.path() + "/nowhere").c_str(), F_OK), -1);
  const std::string raced = root.path() + "/raced";
  const auto racer = [&]() -> std::optional<std::string> {
    WriteFileAtomic(raced, std::string("first\n"));
    return "second\n";
  };
  // The maker writes the file itself before returning, so the create finds it there, reports
  // kExists and leaves "first" in place.
  EXPECT_EQ(CreatePrivateFile(raced, racer, why), Creation::kExists);
  EXPECT_EQ(ReadTextFile(raced), "first\n");

  // A maker that returns no contents makes the creation fail.
  EXPECT_EQ(CreatePrivateFile(root.path() + "/none", [] { return std::optional<std::string>(); }, why),
            Creation::kFailed);
  EXPECT_EQ(CreatePrivateFile(root.path() + "/no-folder/x", make, why), Creation::kFailed);
  EXPECT_NE(why.find("no-folder"), std::string::npos) << why;
}

// What may be known to others or is not ours is refused, and the reason names the file.
TEST(PrivateFile, ReadRefusesWhatOthersMayKnowOrIsNotOurs) {
  testing::TempMachineRoot root;
  const std::string path = root.path() + "/secret";
  std::string why;
  EXPECT_FALSE(ReadPrivateFile(path, 100, "the key file", why));
  EXPECT_EQ(why, "the key file " + path + " does not exist");

  ASSERT_TRUE(WriteFileAtomic(path, std::string("s3cret\n"), 0600));
  // A limit of 7 just holds the seven bytes "s3cret\n"; the limit of 6 on the next line is one
  // byte short.
  EXPECT_EQ(ReadPrivateFile(path, 7, "the key file", why), "s3cret\n");
  EXPECT_FALSE(ReadPrivateFile(path, 6, "the key file", why));
  EXPECT_NE(why.find("too large"), std::string::npos) << why;

  // Each mode lets the group or others read or write, which must each be refused.
  for (const unsigned mode : {0640u, 0604u, 0644u, 0660u}) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    EXPECT_FALSE(ReadPrivateFile(path, 100, "the key file", why)) << std::oct << mode;
    EXPECT_NE(why.find("may be read by others (it must have mode 0600)"), std::string::npos) << why;
  }
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);

  const std::string link = root.path() + "/link";
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  EXPECT_FALSE(ReadPrivateFile(link, 100, "the key file", why));
  EXPECT_NE(why.find("a link is not followed"), std::string::npos) << why;

  // Giving the file to another owner needs root, so this check runs only when the test does.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(ReadPrivateFile(path, 100, "the key file", why));
    EXPECT_NE(why.find("belongs to another user"), std::string::npos) << why;
  }

  // A named pipe stands where the file should be, to check that only regular files are read.
  testing::FifoInPlace fifo(root.path() + "/fifo");
  ASSERT_TRUE(fifo.ok());
  EXPECT_FALSE(ReadPrivateFile(fifo.path(), 100, "the key file", why));
  EXPECT_NE(why.find("not a regular file"), std::string::npos) << why;
}

}  // namespace
}  // namespace velmora::persist
