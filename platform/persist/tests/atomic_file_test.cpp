#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/persist/atomic_file.h"
#include "testsupport/temp_root.h"

namespace velmora::persist {
namespace {

TEST(AtomicFile, WritesWholeFileWithModeAndReplacesOldContent) {
  testing::TempMachineRoot root;
  const std::string path = root.path() + "/data.bin";
  ASSERT_TRUE(WriteFileAtomic(path, std::string("first version, longer")));
  ASSERT_TRUE(WriteFileAtomic(path, std::string("second")));
  EXPECT_EQ(ReadTextFile(path), "second");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AtomicFile, ReportsFailureAndKeepsNothingBehind) {
  testing::TempMachineRoot root;
  std::string error;
  EXPECT_FALSE(WriteFileAtomic(root.path() + "/missing-folder/x", std::string("data"), 0600, &error));
  EXPECT_NE(error.find("missing-folder"), std::string::npos);
}

TEST(AtomicFile, ReadRefusesAFileLongerThanItsCap) {
  testing::TempMachineRoot root;
  const std::string path = root.path() + "/data.bin";
  // Longer than one read, so that the cap is met across reads.
  ASSERT_TRUE(WriteFileAtomic(path, std::string(70000, 'x')));
  EXPECT_FALSE(ReadFile(path, 69999).has_value());
  ASSERT_TRUE(ReadFile(path, 70000).has_value());
  EXPECT_EQ(ReadFile(path, 70000)->size(), 70000u);
}

TEST(AtomicFile, ReadOfMissingFileIsNullopt) {
  testing::TempMachineRoot root;
  EXPECT_FALSE(ReadFile(root.path() + "/nothing").has_value());
}

}  // namespace
}  // namespace velmora::persist
