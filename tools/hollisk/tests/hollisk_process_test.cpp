// hollisk against the real velmora under a machine root of its own: start, stop, automatic
// start, deletion, refusals and the uninstaller. The test process adopts the services that
// hollisk leaves behind (child subreaper), so it can see how they ended.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/persist/atomic_file.h"
#include "platform/registry/registry.h"
#include "platform/service/pid_file.h"
#include "platform/service/service_database.h"
#include "platform/service/service_status.h"
#include "testsupport/build_paths.h"
#include "testsupport/child_process.h"
#include "testsupport/temp_root.h"

namespace velmora::hollisk {
namespace {

using namespace std::chrono_literals;
using service::ServiceState;

// Each test gets a fresh root_ and a demand-start Velmora entry for the built velmora program.
// hollisk and velmora both run as real processes.
class HolliskProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    // Makes this process a child subreaper, so a service that hollisk starts and then leaves
    // orphaned is re-parented here. That is what lets ExitCodeOf and TearDown reap it with
    // waitpid.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    Install(testing::ProgramPath("velmora"));
  }
  void TearDown() override {
    // A service left running by a test, found through its pid file, is killed and reaped so that
    // it does not outlive the test's machine root.
    if (const auto pid = service::RunningServicePid("Velmora"); pid && *pid > 0) {
      ::kill(*pid, SIGKILL);
      ExitCodeOf(*pid);
    }
  }
  static void Install(const std::string& image) {
    // Registers the given program as Velmora with demand start.
    // AProgramThatCannotStartFailsTheStep uses this after deleting the first entry, to install
    // /bin/false in its place.
    bool created = false;
    ASSERT_TRUE(service::CreateServiceEntry("Velmora", {image, service::StartType::Demand, false}, created).ok());
  }
  static testing::CommandResult Hollisk(std::vector<std::string> args) {
    // Prepends the hollisk program path as the first argument; each run is given 60 seconds.
    args.insert(args.begin(), testing::ProgramPath("hollisk"));
    return testing::RunCommand(args, {}, 60s);
  }
  static std::optional<service::ServiceStatus> Status() { return service::ReadServiceStatus("Velmora"); }
  static std::optional<service::ServiceConfig> Config() {
    service::ServiceConfig config;
    // Any failed read, such as after the entry has been removed, gives nullopt, which the deletion
    // tests check for.
    if (!service::ReadServiceConfig("Velmora", config).ok()) return std::nullopt;
    return config;
  }
  // Reaps an adopted service; its exit code, or -1 when it did not exit normally in time.
  static int ExitCodeOf(int pid) {
    int status = 0;
    // Polls with WNOHANG until the pid is reaped or 10 seconds pass. This only works for this
    // process's children, whether direct or adopted through the subreaper.
    if (!testing::WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 10s)) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  testing::TempMachineRoot root_;
};

TEST_F(HolliskProcess, StartsTheServiceAndStopsIt) {
  const auto start = Hollisk({"Velmora", "-cstart"});
  EXPECT_EQ(start.out, "Starting NT Service...OK!\n");
  EXPECT_EQ(start.err, "");
  EXPECT_EQ(start.exitCode, 0);
  // hollisk has already exited here, so the service is found through its pid file alone.
  const int pid = service::RunningServicePid("Velmora").value_or(-1);
  ASSERT_GT(pid, 0);
  auto status = Status();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->state, ServiceState::Running);
  EXPECT_EQ(status->pid, pid);
  // The pid file holds the decimal pid followed by one newline, and it is removed again once the
  // service stops.
  EXPECT_EQ(persist::ReadTextFile(service::PidFilePath("Velmora")), std::to_string(pid) + "\n");
  EXPECT_EQ(::getsid(pid), pid) << "the service runs in a session of its own";
  const std::string logFile = root_.LogFolder() + "LogFile.txt";
  // velmora writes tab-prefixed lines ending in CR LF to LogFile.txt in the log folder.
  EXPECT_NE(persist::ReadTextFile(logFile).value_or("").find("\tVelmora has started!\r\n"), std::string::npos);

  const auto stop = Hollisk({"Velmora", "-cstop"});
  EXPECT_EQ(stop.out, "Stoping NT Service...OK!\n");
  EXPECT_EQ(stop.err, "");
  EXPECT_EQ(stop.exitCode, 0);
  status = Status();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->state, ServiceState::Stopped);
  EXPECT_FALSE(persist::ReadTextFile(service::PidFilePath("Velmora")).has_value());
  // Reaps the adopted velmora, which must have exited on its own with status 0 once asked to stop.
  EXPECT_EQ(ExitCodeOf(pid), 0);
  EXPECT_NE(persist::ReadTextFile(logFile).value_or("").find("\tVelmora has shutdown!\r\n"), std::string::npos);
  // After the stop, Conf.dat is expected in the data folder, and the start type is still Demand
  // because starting does not change it.
  EXPECT_TRUE(persist::ReadFile(root_.DataFolder() + "Conf.dat").has_value());
  ASSERT_TRUE(Config().has_value());
  EXPECT_EQ(Config()->startType, service::StartType::Demand);
}

TEST_F(HolliskProcess, StopThenStartRestartsTheServiceInThatOrder) {
  // The first instance is started by hand: hollisk knows the service by its pid file alone.
  testing::BackgroundProcess first;
  // This instance is the test's own child, so first.Wait can collect its exit code after hollisk
  // stops it.
  ASSERT_TRUE(first.Start({testing::ProgramPath("velmora")}, {}, root_.path() + "/velmora.out"));
  ASSERT_TRUE(testing::WaitFor([] { return Status() && Status()->state == ServiceState::Running; }, 10s));
  // Starting a running service leaves it as it is.
  EXPECT_EQ(Hollisk({"Velmora", "-cstart"}).out, "Starting NT Service...OK!\n");
  // The same pid shows that the start step reported OK without launching a second instance.
  EXPECT_EQ(service::RunningServicePid("Velmora"), first.pid());

  // -cSTOP checks that the word is matched without regard to case. The stop completes before the
  // start runs, so first ends with 0 and a new instance is running afterwards.
  const auto restart = Hollisk({"Velmora", "-cSTOP", "-cstart"});
  EXPECT_EQ(restart.out, "Stoping NT Service...OK!\nStarting NT Service...OK!\n") << restart.err;
  EXPECT_EQ(restart.exitCode, 0);
  EXPECT_EQ(first.Wait(10s), 0);
  const auto second = service::RunningServicePid("Velmora");
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(Status()->state, ServiceState::Running);
  EXPECT_EQ(Status()->pid, *second);
}

TEST_F(HolliskProcess, AutomaticChangesTheStartType) {
  const auto run = Hollisk({"Velmora", "-cautomatic"});
  EXPECT_EQ(run.out, "Set NT Service Startup Type to Automatic...OK!\n");
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_TRUE(Config().has_value());
  EXPECT_EQ(Config()->startType, service::StartType::Automatic);
  registry::Key key;
  uint32_t start = 0;
  // The start type is also stored as the DWORD Start under System\Services\Velmora. The test
  // expects 2 there once the config reads Automatic.
  ASSERT_TRUE(registry::Key::Open(registry::HiveId::LocalMachine, "System\\Services\\Velmora", key).ok());
  ASSERT_TRUE(key.GetDword("Start", start).ok());
  EXPECT_EQ(start, 2u);
}

TEST_F(HolliskProcess, DeleteRemovesAStoppedServiceAndLaterStepsFindItGone) {
  // The second delete and the start both find the entry gone, and each writes its own reason line.
  // Run returns -1, which shows as 255 in the process's exit status.
  const auto run = Hollisk({"Velmora", "-cdelete", "-cdelete", "-cstart"});
  EXPECT_EQ(run.out, "Delete NT Service...OK!\nDelete NT Service...Error!\nStarting NT Service...Error!\n");
  EXPECT_EQ(run.err, "hollisk: Velmora is not installed\nhollisk: Velmora is not installed\n");
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_FALSE(Config().has_value());
  EXPECT_FALSE(service::RunningServicePid("Velmora").has_value());
}

TEST_F(HolliskProcess, ARunningServiceDeletedLeavesOnceStopped) {
  testing::BackgroundProcess velmora;
  ASSERT_TRUE(velmora.Start({testing::ProgramPath("velmora")}, {}, root_.path() + "/velmora.out"));
  ASSERT_TRUE(testing::WaitFor([] { return Status() && Status()->state == ServiceState::Running; }, 10s));
  // Deleting a running service only marks the entry; the entry stays until the service stops, and
  // any change to it is refused meanwhile.
  EXPECT_EQ(Hollisk({"Velmora", "-cdelete"}).out, "Delete NT Service...OK!\n");
  ASSERT_TRUE(Config().has_value());
  EXPECT_TRUE(Config()->markedForDeletion);
  const auto change = Hollisk({"Velmora", "-cautomatic"});
  EXPECT_EQ(change.out, "Set NT Service Startup Type to Automatic...Error!\n");
  EXPECT_EQ(change.err, "hollisk: Velmora is marked for deletion\n");

  // Stopping lets the marked entry be removed, so the start that follows fails and the exit status
  // is 255.
  const auto stop = Hollisk({"Velmora", "-cstop", "-cstart"});
  EXPECT_EQ(stop.out, "Stoping NT Service...OK!\nStarting NT Service...Error!\n");
  EXPECT_EQ(stop.exitCode, 255);
  EXPECT_EQ(velmora.Wait(10s), 0);
  EXPECT_FALSE(Config().has_value());
}

TEST_F(HolliskProcess, AProgramThatCannotStartFailsTheStep) {
  ASSERT_TRUE(service::DeleteServiceEntry("Velmora").ok());
  // /bin/false exits with code 1 at once, before it ever reports running.
  Install("/bin/false");
  const auto run = Hollisk({"Velmora", "-cstart", "-cstop"});
  // The stop after the failed start reports OK, because a service that is not running counts as
  // stopped.
  EXPECT_EQ(run.out, "Starting NT Service...Error!\nStoping NT Service...OK!\n");
  EXPECT_NE(run.err.find("Velmora exited with code 1 before it started"), std::string::npos) << run.err;
  EXPECT_EQ(run.exitCode, 255);
}

struct RefusalCase {
  const char* label;
  std::vector<std::string> args;
  int exitCode;
  std::string out;
  std::string err;  // a part of standard error
};

// Refusal cases reuse the fixture, so each one runs with a fresh root and an installed, stopped
// Velmora.
class HolliskRefusals : public HolliskProcess, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(HolliskRefusals, LeaveTheServiceAlone) {
  const RefusalCase& c = GetParam();
  const auto run = Hollisk(c.args);
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_EQ(run.out, c.out);
  EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  // Every refusal must leave no running service and keep the entry in place.
  EXPECT_FALSE(service::RunningServicePid("Velmora").has_value());
  EXPECT_TRUE(Config().has_value());
}

// NoName exits with 255 and the usage line. NameOnly and UnknownSteps run nothing and exit with 0.
// BadName is refused before any step runs. Other has no entry, so its start fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, HolliskRefusals,
    ::testing::Values(RefusalCase{"NoName", {}, 255, "", "usage: hollisk"},
                      RefusalCase{"NameOnly", {"Velmora"}, 0, "", ""},
                      RefusalCase{"BadName", {"../Velmora", "-cstart"}, 255, "", "invalid service name"},
                      RefusalCase{"UnknownSteps", {"Velmora", "-cpause", "-xstart", "-Cstart", "-uremove"}, 0, "", ""},
                      RefusalCase{"NotInstalled", {"Other", "-cstart"}, 255, "Starting NT Service...Error!\n",
                                  "hollisk: Other is not installed"}),
    [](const auto& param) { return std::string(param.param.label); });

TEST_F(HolliskProcess, RunsTheRegisteredUninstallerAndWaitsForIt) {
  // An IsUninst.exe that records its arguments, in a folder whose name holds "-f" (which is part
  // of the path, not the option).
  const std::string folder = root_.path() + "/my-files";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string recorder = folder + "/record-uninstall";
  // The script sleeps 0.2 s and then writes each argument on its own line to "$0.args". $0 is the
  // path it was started by, the IsUninst.exe link, so the file is IsUninst.exe.args. Because of
  // the delay, that file only exists on return if hollisk waited.
  ASSERT_TRUE(persist::WriteFileAtomic(recorder, std::string("#!/bin/sh\nsleep 0.2\nprintf '%s\\n' \"$@\" > \"$0.args\"\n"),
                                       0755));
  const std::string isUninst = folder + "/IsUninst.exe";
  // The link gives the script the name IsUninst.exe, which the -a rule looks for.
  ASSERT_EQ(::symlink(recorder.c_str(), isUninst.c_str()), 0);
  registry::Key key;
  ASSERT_TRUE(registry::Key::Create(registry::HiveId::LocalMachine,
                                    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Velmora", key)
                  .ok());
  // The registered value is IsUninst.exe -f"<root>/Uninst.isu". hollisk adds -a before the -f, and
  // the quotes are consumed when the command line is split, giving the arguments -a and
  // -f<root>/Uninst.isu.
  ASSERT_TRUE(key.SetString("UninstallString", isUninst + " -f\"" + root_.path() + "/Uninst.isu\"").ok());

  const auto run = Hollisk({"Velmora", "-uuninstall"});
  EXPECT_EQ(run.out, "Run uninstaller...OK!\n") << run.err;
  EXPECT_EQ(run.exitCode, 0);
  // Written before hollisk came back: it waited for the uninstaller.
  EXPECT_EQ(persist::ReadTextFile(isUninst + ".args"), "-a\n-f" + root_.path() + "/Uninst.isu\n");

  // A command that exits with 3 makes the step fail, and that code appears in the message.
  ASSERT_TRUE(key.SetString("UninstallString", "/bin/sh -c \"exit 3\"").ok());
  const auto failed = Hollisk({"Velmora", "-uuninstall"});
  EXPECT_EQ(failed.out, "Run uninstaller...Error!\n");
  EXPECT_EQ(failed.err, "hollisk: the uninstaller failed with exit code 3\n");
  EXPECT_EQ(failed.exitCode, 255);
}

}  // namespace
}  // namespace velmora::hollisk
