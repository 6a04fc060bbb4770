// The velmora program as a foreground service: it reports itself running, refuses a second
// instance under the same machine root, and stops cleanly on SIGTERM and SIGINT.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "platform/persist/atomic_file.h"
#include "platform/service/service_status.h"
#include "testsupport/build_paths.h"
#include "testsupport/child_process.h"
#include "testsupport/temp_root.h"

namespace velmora::service {
namespace {

using namespace std::chrono_literals;

// The poll for WaitFor. It is true once Velmora's status file exists and reads Running; a missing
// status counts as not running.
bool IsRunning() {
  const auto status = ReadServiceStatus("Velmora");
  return status && status->state == ServiceState::Running;
}

// The parameter is the signal number that should stop the service.
class ServiceProcess : public ::testing::TestWithParam<int> {};

TEST_P(ServiceProcess, StartsReportsRunningAndStopsOnSignal) {
  testing::TempMachineRoot root;
  testing::BackgroundProcess service;
  // No arguments are passed. Output goes to out.log so that a failed wait can print it.
  ASSERT_TRUE(service.Start({testing::ProgramPath("velmora")}, {}, root.path() + "/out.log"));
  ASSERT_TRUE(testing::WaitFor(IsRunning, 10s)) << persist::ReadTextFile(root.path() + "/out.log").value_or("");
  const auto pid = persist::ReadTextFile(PidFilePath("Velmora"));
  ASSERT_TRUE(pid.has_value());
  // The pid file holds the decimal pid of the process started above.
  EXPECT_EQ(std::stoi(*pid), service.pid());

  // A second instance under the same root refuses to start.
  const auto second = testing::RunCommand({testing::ProgramPath("velmora")}, {}, 10s);
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.err.find("already running"), std::string::npos) << second.err;

  ASSERT_TRUE(service.Signal(GetParam()));
  // A clean stop means exit code 0, a status left at Stopped, and the pid file removed.
  EXPECT_EQ(service.Wait(10s), 0);
  const auto status = ReadServiceStatus("Velmora");
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->state, ServiceState::Stopped);
  EXPECT_FALSE(persist::ReadTextFile(PidFilePath("Velmora")).has_value());
}

// The name generator turns the numeric parameter into a readable test name.
INSTANTIATE_TEST_SUITE_P(StopSignals, ServiceProcess, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& tc) { return tc.param == SIGTERM ? "SIGTERM" : "SIGINT"; });

// SIGHUP is not a stop signal, so the service must survive it and still exit with 0 on a later
// SIGTERM.
TEST(ServiceProcessControl, UnhandledControlSignalDoesNotStopTheService) {
  testing::TempMachineRoot root;
  testing::BackgroundProcess service;
  ASSERT_TRUE(service.Start({testing::ProgramPath("velmora")}, {}, root.path() + "/out.log"));
  ASSERT_TRUE(testing::WaitFor(IsRunning, 10s));
  ASSERT_TRUE(service.Signal(SIGHUP));
  // The pause gives SIGHUP time to be delivered and handled. A stop caused by it would show as the
  // process no longer running.
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(service.Running());
  ASSERT_TRUE(service.Signal(SIGTERM));
  EXPECT_EQ(service.Wait(10s), 0);
}

}  // namespace
}  // namespace velmora::service
