// The operating-system version record of a Linux machine.
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include "platform/persist/atomic_file.h"
#include "platform/persist/le_reader.h"
#include "platform/osversion/os_version.h"
#include "testsupport/temp_root.h"

namespace velmora::osversion {
namespace {

// One table row: a kernel release text and the three numbers ParseKernelRelease must give for it.
struct ReleaseCase {
  std::string release;
  uint32_t major, minor, build;
};

class KernelRelease : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(KernelRelease, GivesThreeNumbers) {
  // A fresh OsVersion starts at zeros, so a number the parser leaves unset shows as 0.
  OsVersion v;
  ParseKernelRelease(GetParam().release, v);
  EXPECT_EQ(v.major, GetParam().major);
  EXPECT_EQ(v.minor, GetParam().minor);
  EXPECT_EQ(v.build, GetParam().build);
}

// "6.1-rc3.7" expects build 0: the 7 after "rc3" is not taken. An empty or non-numeric release
// gives all zeros.
INSTANTIATE_TEST_SUITE_P(Table, KernelRelease,
                         ::testing::Values(ReleaseCase{"6.1.0-18-amd64", 6, 1, 0},
                                           ReleaseCase{"5.10.209", 5, 10, 209},
                                           ReleaseCase{"6.12", 6, 12, 0},
                                           ReleaseCase{"6.1-rc3.7", 6, 1, 0},
                                           ReleaseCase{"", 0, 0, 0},
                                           ReleaseCase{"custom", 0, 0, 0}));

TEST(OsVersion, NameComesFromOsRelease) {
  EXPECT_EQ(OsReleaseName("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
            "Debian GNU/Linux 12 (bookworm)");
  // Without PRETTY_NAME, NAME and VERSION are joined with a space, with single quotes removed as
  // double quotes are.
  EXPECT_EQ(OsReleaseName("NAME=Alpine\nVERSION='3.19'\n"), "Alpine 3.19");
  EXPECT_EQ(OsReleaseName("NAME=Plain\n"), "Plain");
  EXPECT_EQ(OsReleaseName("garbage"), "Linux");
}

TEST(OsVersion, PacksTheRecordWithATerminatedText) {
  // A 200-byte text, longer than the 128-byte field, to check the cut.
  OsVersion v{6, 1, 76, kOsPlatformLinux, std::string(200, 'x')};
  const auto bytes = PackOsVersion(v);
  ASSERT_EQ(bytes.size(), kOsVersionRecordSize);
  persist::LeReader r(bytes);
  uint32_t size, major, minor, build, platform;
  ASSERT_TRUE(r.ReadU32(size) && r.ReadU32(major) && r.ReadU32(minor) && r.ReadU32(build) &&
              r.ReadU32(platform));
  EXPECT_EQ(std::vector<uint32_t>({size, major, minor, build, platform}),
            std::vector<uint32_t>({148, 6, 1, 76, kOsPlatformLinux}));
  // Five u32 fields end at offset 20. The remaining 128 bytes hold 127 of text and the final zero.
  EXPECT_EQ(std::string(bytes.begin() + 20, bytes.end() - 1), std::string(127, 'x'));
  EXPECT_EQ(bytes.back(), 0);
}

TEST(OsVersion, UnpacksWhatWasPackedAndToleratesShortRecords) {
  const OsVersion v{6, 1, 76, kOsPlatformLinux, "Debian GNU/Linux 12"};
  EXPECT_EQ(UnpackOsVersion(PackOsVersion(v)), v);
  auto bytes = PackOsVersion(v);
  // 12 bytes hold only the first three u32 fields: size, major and minor.
  bytes.resize(12);  // size, major and minor only
  const OsVersion cut = UnpackOsVersion(bytes);
  EXPECT_EQ(cut.platformId, 0u);
  EXPECT_EQ(cut.text, "");
  EXPECT_EQ(UnpackOsVersion({}).platformId, 0u);
}

TEST(OsVersion, ReadsTheRunningKernelAndTheGivenOsRelease) {
  testing::TempMachineRoot root;
  const std::string path = root.path() + "/os-release";
  ASSERT_TRUE(persist::WriteFileAtomic(path, std::string("PRETTY_NAME=\"Test Linux 1\"\n")));
  const auto v = ReadOsVersion(path);
  ASSERT_TRUE(v);
  utsname system{};
  ASSERT_EQ(::uname(&system), 0);
  OsVersion expected;
  // The expected numbers come from uname on the same machine, so the test holds for any kernel.
  ParseKernelRelease(system.release, expected);
  expected.text = "Test Linux 1";
  EXPECT_EQ(*v, expected);
  EXPECT_GT(v->major, 0u);
  // A missing os-release still gives a version, with the text "Linux".
  EXPECT_EQ(ReadOsVersion(root.path() + "/missing")->text, "Linux");
}

}  // namespace
}  // namespace velmora::osversion
