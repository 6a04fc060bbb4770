/*
 * Checks the pid file that marks a running service. Acquire writes this process's pid and a
 * newline and returns 0, or returns the pid of the current holder. RunningServicePid reports a pid
 * only while the file is held, and the file is gone once its holder is destroyed.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/machine/machine_root.h"
#include "platform/persist/atomic_file.h"
#include "platform/service/pid_file.h"
#include "platform/service/service_status.h"
#include "testsupport/temp_root.h"

namespace velmora::service {
namespace {

class PidFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(machine::EnsureFolder(RunFolder(), 0755)); }
  testing::TempMachineRoot root_;
};

TEST_F(PidFileTest, TheHolderIsSeenAsRunningUntilItReleases) {
  EXPECT_FALSE(RunningServicePid("Velmora").has_value());
  {
    PidFile file;
    ASSERT_EQ(file.Acquire(PidFilePath("Velmora")), 0);
    EXPECT_EQ(persist::ReadTextFile(PidFilePath("Velmora")), std::to_string(::getpid()) + "\n");
    EXPECT_EQ(RunningServicePid("Velmora"), ::getpid());
    EXPECT_FALSE(RunningServicePid("Other").has_value());

    // A second holder is refused and told who holds it.
    PidFile second;
    // Refused even within the same process, so the hold belongs to each PidFile rather than to the
    // process.
    EXPECT_EQ(second.Acquire(PidFilePath("Velmora")), ::getpid());
  }
  EXPECT_FALSE(RunningServicePid("Velmora").has_value());
  EXPECT_FALSE(persist::ReadTextFile(PidFilePath("Velmora")).has_value());
}

TEST_F(PidFileTest, AFileLeftByADeadProcessDoesNotCountAsRunning) {
  // A file nobody holds counts as not running, whatever pid it names.
  ASSERT_TRUE(persist::WriteFileAtomic(PidFilePath("Velmora"), std::string("4242\n"), 0644));
  EXPECT_FALSE(RunningServicePid("Velmora").has_value());
  // ... and does not keep a new instance out.
  PidFile file;
  EXPECT_EQ(file.Acquire(PidFilePath("Velmora")), 0);
  EXPECT_EQ(RunningServicePid("Velmora"), ::getpid());
}

TEST_F(PidFileTest, AHeldFileWithoutPidCountsAsRunning) {
  PidFile file;
  ASSERT_EQ(file.Acquire(PidFilePath("Velmora")), 0);
  // Truncated in place rather than replaced, so the file stays the held one; it then reads as
  // running with pid 0.
  const int fd = ::open(PidFilePath("Velmora").c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(RunningServicePid("Velmora"), 0);
}

TEST_F(PidFileTest, NamesOutsideThePlainSetAreNeverLookedUp) {
  EXPECT_FALSE(RunningServicePid("../Velmora").has_value());
}

}  // namespace
}  // namespace velmora::service
