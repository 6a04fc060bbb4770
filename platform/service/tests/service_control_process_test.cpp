// The local service control manager with real programs: velmora started detached and stopped,
// programs that fail or never report, a service that ignores the stop request, and the systemd
// unit kept in step with the start type (systemctl replaced by a recorder).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "platform/machine/machine_root.h"
#include "platform/persist/atomic_file.h"
#include "platform/service/local_service_manager.h"
#include "platform/service/pid_file.h"
#include "testsupport/build_paths.h"
#include "testsupport/child_process.h"
#include "testsupport/temp_root.h"

namespace velmora::service {
namespace {

using namespace std::chrono_literals;
using Code = ControlStatus::Code;

// A process that has ended, whether or not its parent has reaped it yet.
bool Gone(int pid) {
  // A missing stat file means the process is gone. The command name in parentheses may itself hold
  // ')' or spaces, so the state is read two characters after the last ')': in "123 (sleep) Z 1
  // ..." that is 'Z', a zombie.
  const auto stat = persist::ReadTextFile("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  const size_t end = stat->rfind(')');
  return end != std::string::npos && end + 2 < stat->size() && (*stat)[end + 2] == 'Z';
}

// Fixture with a temporary machine root and options a test may change before calling Manager.
// Manager opens a new manager with the options as they are at that moment.
class ServiceControlProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    // Units stay off unless a test turns them on, and the 10 s limits leave time-outs to the tests
    // that shorten them.
    options_.manageUnits = false;
    options_.startTimeout = 10s;
    options_.controlTimeout = 10s;
  }
  // Only a positive pid is killed: a held file without a pid reads as 0, and kill with pid 0 would
  // signal this test's own process group.
  void TearDown() override {
    // Never leave a service behind, whatever failed.
    if (const auto pid = RunningServicePid("Velmora"); pid && *pid > 0) ::kill(*pid, SIGKILL);
  }
  // EXPECT rather than ASSERT, since ASSERT cannot be used in a function returning a value; a null
  // result still fails the test and shows the reason.
  std::unique_ptr<LocalServiceManager> Manager() {
    ControlStatus why;
    auto manager = LocalServiceManager::Open(why, options_);
    EXPECT_NE(manager, nullptr) << why.message();
    return manager;
  }
  void Install(const std::string& image, StartType type = StartType::Demand) {
    bool created = false;
    ASSERT_TRUE(CreateServiceEntry("Velmora", {image, type, false}, created).ok());
  }
  ServiceState State(ServiceManager& manager) {
    ServiceStatus status;
    EXPECT_TRUE(manager.QueryStatus("Velmora", status).ok());
    return status.state;
  }
  // Writes an executable shell script under the machine root and returns its path, used as a
  // service image or as systemctl.
  std::string Script(const std::string& file, const std::string& body) {
    const std::string path = root_.path() + "/" + file;
    EXPECT_TRUE(persist::WriteFileAtomic(path, "#!/bin/sh\n" + body, 0755));
    return path;
  }

  testing::TempMachineRoot root_;
  LocalServiceManagerOptions options_;
};

TEST_F(ServiceControlProcess, StartsVelmoraDetachedAndStopsIt) {
  Install(testing::ProgramPath("velmora"));
  auto manager = Manager();
  ASSERT_TRUE(manager->StartService("Velmora").ok());
  const ServiceState afterStart = State(*manager);
  EXPECT_TRUE(afterStart == ServiceState::StartPending || afterStart == ServiceState::Running);
  // Start can return before velmora reports Running, hence both states are accepted above and the
  // wait here.
  ASSERT_TRUE(testing::WaitFor([&] { return State(*manager) == ServiceState::Running; }, 10s));

  ServiceStatus status;
  ASSERT_TRUE(manager->QueryStatus("Velmora", status).ok());
  const int pid = status.pid;
  EXPECT_EQ(RunningServicePid("Velmora"), pid);
  EXPECT_NE(pid, ::getpid());
  // Detached: a session of its own, not ours.
  EXPECT_EQ(::getsid(pid), pid);
  EXPECT_EQ(manager->StartService("Velmora").code(), Code::AlreadyRunning);

  ASSERT_TRUE(manager->StopService("Velmora").ok());
  const ServiceState afterStop = State(*manager);
  EXPECT_TRUE(afterStop == ServiceState::StopPending || afterStop == ServiceState::Stopped);
  ASSERT_TRUE(testing::WaitFor([&] { return State(*manager) == ServiceState::Stopped; }, 10s));
  EXPECT_TRUE(testing::WaitFor([&] { return ::kill(pid, 0) != 0; }, 10s));
  EXPECT_EQ(manager->StopService("Velmora").code(), Code::NotRunning);
  EXPECT_TRUE(manager->OpenService("Velmora").ok());
}

TEST_F(ServiceControlProcess, ADeletedServiceLeavesTheDatabaseWhenItStops) {
  Install(testing::ProgramPath("velmora"));
  auto manager = Manager();
  ASSERT_TRUE(manager->StartService("Velmora").ok());
  ASSERT_TRUE(testing::WaitFor([&] { return State(*manager) == ServiceState::Running; }, 10s));
  ASSERT_TRUE(manager->DeleteService("Velmora").ok());
  ServiceConfig config;
  ASSERT_TRUE(ReadServiceConfig("Velmora", config).ok());
  EXPECT_TRUE(config.markedForDeletion);

  // Stopped from outside the manager: the service removes its own entry on the way out.
  const int pid = *RunningServicePid("Velmora");
  // SIGTERM goes straight to the service, bypassing the manager, so the entry's removal can only
  // come from the service.
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(testing::WaitFor([] { return !RunningServicePid("Velmora"); }, 10s));
  EXPECT_TRUE(testing::WaitFor([&] { return !ReadServiceConfig("Velmora", config).ok(); }, 10s));
}

TEST_F(ServiceControlProcess, AProgramThatEndsBeforeItStartedIsAFailedStart) {
  // Writes to stderr and exits with 3 before reporting anything; the manager reports the code and
  // keeps the output in the service output file.
  Install(Script("fails", "echo 'cannot read settings' >&2\nexit 3\n"));
  auto manager = Manager();
  const ControlStatus start = manager->StartService("Velmora");
  EXPECT_EQ(start.code(), Code::StartFailed);
  EXPECT_NE(start.message().find("exited with code 3"), std::string::npos) << start.message();
  EXPECT_EQ(persist::ReadTextFile(ServiceOutputPath("Velmora")), "cannot read settings\n");
  EXPECT_EQ(State(*manager), ServiceState::Stopped);
}

TEST_F(ServiceControlProcess, AProgramThatCannotRunIsAFailedStart) {
  // The image holds a program and an argument; the program does not exist, and the system's error
  // text reaches the message.
  Install(root_.path() + "/no-such-program --flag");
  const ControlStatus start = Manager()->StartService("Velmora");
  EXPECT_EQ(start.code(), Code::StartFailed);
  EXPECT_NE(start.message().find("No such file"), std::string::npos) << start.message();
}

TEST_F(ServiceControlProcess, AProgramThatNeverTakesItsPidFileIsEndedAfterTheStartTimeOut) {
  // A script whose own child would outlive it if only the script were ended.
  const std::string pidPath = root_.path() + "/silent.pid";
  // Starts sleep in the background, records its pid for the check below and waits, never taking
  // the pid file.
  Install(Script("silent", "sleep 30 &\necho $! > '" + pidPath + "'\nwait\n"));
  // Set before Manager is called, so the new manager waits only 300 ms for the start.
  options_.startTimeout = 300ms;
  const ControlStatus start = Manager()->StartService("Velmora");
  EXPECT_EQ(start.code(), Code::Timeout) << start.message();
  const auto pid = persist::ReadTextFile(pidPath);
  ASSERT_TRUE(pid.has_value());
  // Gone also counts an unreaped zombie as ended, so the check holds whoever reaps the sleep.
  EXPECT_TRUE(testing::WaitFor([&] { return Gone(std::stoi(*pid)); }, 5s)) << "its child was left running";
}

TEST_F(ServiceControlProcess, AServiceThatIgnoresTheStopRequestIsReportedAfterTheControlTimeOut) {
  Install(testing::ProgramPath("velmora"));
  // A stand-in that holds the pid file for a process ignoring SIGTERM.
  testing::BackgroundProcess deaf;
  const std::string ready = root_.path() + "/deaf.ready";
  // trap '' TERM makes the shell ignore SIGTERM, and an ignored signal stays ignored across exec,
  // so sleep, under the same pid, ignores it too. The ready file appears only after the trap is
  // set.
  ASSERT_TRUE(deaf.Start({"/bin/sh", "-c", "trap '' TERM; touch '" + ready + "'; exec sleep 30"}, {},
                         root_.path() + "/deaf.log"));
  ASSERT_TRUE(testing::WaitFor([&] { return persist::ReadTextFile(ready).has_value(); }, 10s));
  ASSERT_TRUE(machine::EnsureFolder(RunFolder(), 0755));
  PidFile pidFile;
  // The test holds the pid file itself and then writes the other process's pid into it, so the
  // manager sees a running service whose pid is the deaf process.
  ASSERT_EQ(pidFile.Acquire(PidFilePath("Velmora")), 0);
  {
    // Rewritten in place: a new file would not be the locked one.
    const int fd = ::open(PidFilePath("Velmora").c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string text = std::to_string(deaf.pid()) + "\n";
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
  }
  // A Running status with the same pid, so the stop is sent rather than refused as start-pending.
  ASSERT_TRUE(WriteServiceStatus("Velmora", {ServiceState::Running, 0, 0, deaf.pid()}));
  options_.controlTimeout = 300ms;
  const ControlStatus stop = Manager()->StopService("Velmora");
  EXPECT_EQ(stop.code(), Code::Timeout) << stop.message();
  EXPECT_TRUE(deaf.Running());
}

// The fake systemctl appends its arguments to the calls file and exits 1 while the flag file
// exists.
TEST_F(ServiceControlProcess, TheSystemdUnitFollowsTheStartType) {
  const std::string calls = root_.path() + "/systemctl.calls";
  const std::string failFlag = root_.path() + "/systemctl.fail";
  options_.manageUnits = true;
  options_.systemctl = {Script("systemctl", "echo \"$*\" >> '" + calls + "'\n[ -e '" + failFlag + "' ] && exit 1\nexit 0\n")};
  Install("/usr/bin/velmora");
  auto manager = Manager();
  ServiceConfig config;

  ASSERT_TRUE(manager->ChangeStartType("Velmora", StartType::Automatic).ok());
  ASSERT_TRUE(ReadServiceConfig("Velmora", config).ok());
  EXPECT_EQ(config.startType, StartType::Automatic);
  // Service name Velmora becomes unit velmora.service, placed after the verb and --quiet.
  EXPECT_EQ(persist::ReadTextFile(calls), "enable --quiet velmora.service\n");

  // systemctl failing leaves the start type as it was.
  ASSERT_TRUE(persist::WriteFileAtomic(failFlag, std::string(), 0644));
  // Switching to demand disables the unit; with the flag set that fails, and the change is not
  // kept.
  const ControlStatus failed = manager->ChangeStartType("Velmora", StartType::Demand);
  EXPECT_EQ(failed.code(), Code::SystemError);
  EXPECT_NE(failed.message().find("systemctl disable velmora.service failed with exit code 1"), std::string::npos)
      << failed.message();
  ASSERT_TRUE(ReadServiceConfig("Velmora", config).ok());
  EXPECT_EQ(config.startType, StartType::Automatic);
  // Deleting an automatic service also needs the disable, so the failure keeps the entry.
  EXPECT_EQ(manager->DeleteService("Velmora").code(), Code::SystemError);
  EXPECT_TRUE(ReadServiceConfig("Velmora", config).ok());

  // Deleting an automatic service disables its unit.
  ASSERT_EQ(::unlink(failFlag.c_str()), 0);
  // The calls file is emptied so only the delete's call is compared.
  ASSERT_TRUE(persist::WriteFileAtomic(calls, std::string(), 0644));
  ASSERT_TRUE(manager->DeleteService("Velmora").ok());
  EXPECT_EQ(persist::ReadTextFile(calls), "disable --quiet velmora.service\n");
  EXPECT_FALSE(ReadServiceConfig("Velmora", config).ok());
}

}  // namespace
}  // namespace velmora::service
