/*
 * Tests the persist file functions in a temporary folder from TempMachineRoot. Writes must replace
 * old content with the given mode, and a failed write must name its path. ReadFile's cap is
 * checked with a known length and with /proc files that report none. A missing file reads as
 * nullopt with no error, and a FIFO or folder is refused without blocking. Damaged files are moved
 * aside without overwriting earlier copies. Only names shaped like mkstemp's temporaries are
 * removed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/persist/atomic_file.h"
#include "testsupport/fifo_in_place.h"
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
  // The new file's mode comes from the temporary file's fchmod, so the default 0600 holds even
  // though a file was already there.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AtomicFile, ReportsFailureAndKeepsNothingBehind) {
  testing::TempMachineRoot root;
  std::string error;
  // mkstemp cannot create a file in the missing folder, so the first step fails and the error
  // names the path.
  EXPECT_FALSE(WriteFileAtomic(root.path() + "/missing-folder/x", std::string("data"), 0600, &error));
  EXPECT_NE(error.find("missing-folder"), std::string::npos);
}

TEST(AtomicFile, ReadRefusesAFileLongerThanItsCap) {
  testing::TempMachineRoot root;
  const std::string path = root.path() + "/data.bin";
  // Longer than one read, so that the cap is met across reads.
  ASSERT_TRUE(WriteFileAtomic(path, std::string(70000, 'x')));
  EXPECT_FALSE(ReadFile(path, 69999).has_value());
  // With the cap equal to the length, the buffer is 70001 bytes. The read stops at end of file
  // with 70000 used, which is not over the cap.
  ASSERT_TRUE(ReadFile(path, 70000).has_value());
  EXPECT_EQ(ReadFile(path, 70000)->size(), 70000u);
}

// /proc files give no length beforehand: the whole text is read all the same.
TEST(AtomicFile, ReadsAFileWhoseLengthIsNotKnownBeforehand) {
  const auto status = ReadTextFile("/proc/self/status");
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(status->find("VmRSS:"), std::string::npos);
  EXPECT_EQ(status->back(), '\n');
  // /proc reports size 0, so the buffer starts at min(4096, 11) = 11 bytes. Filling all 11 ends
  // the loop, and 11 > 10 refuses the file.
  EXPECT_FALSE(ReadFile("/proc/self/status", 10).has_value());
}

TEST(AtomicFile, ReadOfMissingFileIsNulloptWithoutAnError) {
  testing::TempMachineRoot root;
  std::string error;
  EXPECT_FALSE(ReadFile(root.path() + "/nothing", SIZE_MAX, &error).has_value());
  // ENOENT is the one open failure that leaves error untouched.
  EXPECT_EQ(error, "");
}

// A FIFO (which would hold an opening reader until a writer comes) or a folder in a file's place
// is refused at once, and the error says so.
TEST(AtomicFile, ReadRefusesWhatIsNotARegularFileWithoutBlocking) {
  testing::TempMachineRoot root;
  testing::FifoInPlace fifo(root.path() + "/Conf.dat");
  ASSERT_TRUE(fifo.ok());
  std::optional<std::vector<uint8_t>> read;
  std::string error;
  // Opened with O_NONBLOCK, a FIFO's open returns at once and fstat then finds it is no regular
  // file.
  EXPECT_TRUE(fifo.FinishesWithin([&] { read = ReadFile(fifo.path(), SIZE_MAX, &error); }, std::chrono::seconds(10)));
  EXPECT_FALSE(read.has_value());
  EXPECT_EQ(error, fifo.path() + " is not a regular file");

  error.clear();
  // Opening a folder read-only succeeds, so the S_ISREG check refuses it with the same message.
  EXPECT_FALSE(ReadFile(root.path(), SIZE_MAX, &error).has_value());
  EXPECT_EQ(error, root.path() + " is not a regular file");
}

TEST(AtomicFile, ReadSaysWhyAFileIsTooLong) {
  testing::TempMachineRoot root;
  const std::string path = root.path() + "/data.bin";
  ASSERT_TRUE(WriteFileAtomic(path, std::string(11, 'x')));
  std::string error;
  EXPECT_FALSE(ReadFile(path, 10, &error).has_value());
  EXPECT_EQ(error, path + " holds more than 10 bytes");
}

TEST(AtomicFile, KeepsADamagedFileAsideWithoutReplacingAnEarlierCopy) {
  testing::TempMachineRoot root;
  const std::string path = root.path() + "/List.dat";
  // Mode 0644 here, so the 0600 checked below shows KeepDamagedFile's own chmod.
  ASSERT_TRUE(WriteFileAtomic(path, std::string("first damage"), 0644));
  const auto first = KeepDamagedFile(path);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->rfind(path + ".damaged-", 0), 0u) << *first;
  EXPECT_FALSE(ReadFile(path).has_value());
  EXPECT_EQ(ReadTextFile(*first), "first damage");
  struct stat st {};
  ASSERT_EQ(::stat(first->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A second damage within the same second gets a name of its own.
  ASSERT_TRUE(WriteFileAtomic(path, std::string("second damage")));
  // Within the same UTC second the stamped name is taken, EEXIST is returned and the "-1" suffix
  // is tried; in a later second the stamp differs. Either way the names differ.
  const auto second = KeepDamagedFile(path);
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(*second, *first);
  EXPECT_EQ(ReadTextFile(*first), "first damage");
  EXPECT_EQ(ReadTextFile(*second), "second damage");

  std::string error;
  // The path is gone after the second move, so renameat2 fails with an error other than EEXIST and
  // the error names the file.
  EXPECT_FALSE(KeepDamagedFile(path, &error).has_value());
  EXPECT_NE(error.find("List.dat"), std::string::npos);
}

TEST(AtomicFile, RemovesOnlyTheTemporaryFilesOfInterruptedWrites) {
  testing::TempMachineRoot root;
  const std::string folder = root.path() + "/";
  // Only a non-empty prefix, ".tmp." and exactly six characters qualify: "keep.tmp.long-name" has
  // 9 after the marker, "notes.tmp." 0 and "x.tmp.abc" 3.
  for (const char* name : {"ddns.dat.tmp.Ab12Cd", "Conf.dat.tmp.zzzzzz", "keep.tmp.long-name", "notes.tmp.",
                           "ddns.dat", "x.tmp.abc"}) {
    ASSERT_TRUE(WriteFileAtomic(folder + name, std::string("bytes")));
  }
  // A folder with a matching name is skipped by the S_ISREG check.
  ASSERT_EQ(::mkdir((folder + "folder.tmp.ABCDEF").c_str(), 0700), 0);
  auto removed = RemoveStaleTempFiles(root.path());
  // readdir returns names in no set order, hence the sort before comparing.
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{"Conf.dat.tmp.zzzzzz", "ddns.dat.tmp.Ab12Cd"}));
  for (const char* kept : {"keep.tmp.long-name", "notes.tmp.", "ddns.dat", "x.tmp.abc", "folder.tmp.ABCDEF"}) {
    struct stat st {};
    EXPECT_EQ(::stat((folder + kept).c_str(), &st), 0) << kept;
  }
}

}  // namespace
}  // namespace velmora::persist
