// The velmora program end to end under a temporary machine root.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <thread>

#include "platform/persist/atomic_file.h"
#include "platform/service/service_status.h"
#include "service/engine/settings/conf_file.h"
#include "service/engine/settings/console_password_file.h"
#include "service/engine/settings/password_hash.h"
#include "testsupport/build_paths.h"
#include "testsupport/child_process.h"
#include "testsupport/temp_root.h"

namespace velmora::engine {
namespace {

using namespace std::chrono_literals;

bool Running() {
  const auto s = service::ReadServiceStatus("Velmora");
  return s && s->state == service::ServiceState::Running;
}

std::string LogText(const testing::TempMachineRoot& root) {
  return persist::ReadTextFile(root.LogFolder() + "LogFile.txt").value_or("");
}

void RunOnce(const testing::TempMachineRoot& root, testing::BackgroundProcess& velmora) {
  ASSERT_TRUE(velmora.Start({testing::ProgramPath("velmora")}, {}, root.path() + "/out.log"));
  ASSERT_TRUE(testing::WaitFor(Running, 10s)) << persist::ReadTextFile(root.path() + "/out.log").value_or("");
}

TEST(VelmoraProcess, StartsLogsStopsAndKeepsItsSettings) {
  testing::TempMachineRoot root;
  {
    testing::BackgroundProcess velmora;
    RunOnce(root, velmora);
    EXPECT_NE(LogText(root).find("\tVelmora has started!\r\n"), std::string::npos) << LogText(root);
    ASSERT_TRUE(velmora.Signal(SIGTERM));
    ASSERT_EQ(velmora.Wait(20s), 0);
  }
  const std::string log = LogText(root);
  EXPECT_NE(log.find("\tVelmora has shutdown!\r\n"), std::string::npos) << log;
  EXPECT_LT(log.find("started!"), log.find("shutdown!"));
  const std::string confPath = root.DataFolder() + "Conf.dat";
  const auto written = persist::ReadFile(confPath);
  ASSERT_TRUE(written.has_value());
  // Defaults, written even though nothing changed, but for the console password: the hash of the
  // one the service made for the installation.
  ConfData first;
  DecodeConf(*written, first);
  std::string why;
  const auto password = LoadConsolePasswordFile(why);
  ASSERT_TRUE(password) << why;
  EXPECT_TRUE(VerifyPassword(first.consolePassword, *password));
  first.consolePassword.clear();
  EXPECT_EQ(first, ConfData());
  EXPECT_FALSE(persist::ReadFile(root.DataFolder() + "Cache.ip").has_value());

  // A second start reads the file back: its values survive the next stop unchanged.
  ConfData custom;
  custom.proxy = "proxy.example:3128";
  custom.retryLimit = 3;
  custom.versionCheckDays = 0;
  custom.eventMask[1] = 0x05;
  custom.consolePassword = HashPassword("set from a console");
  ASSERT_TRUE(persist::WriteFileAtomic(confPath, EncodeConf(custom)));
  {
    testing::BackgroundProcess velmora;
    RunOnce(root, velmora);
    ASSERT_TRUE(velmora.Signal(SIGTERM));
    ASSERT_EQ(velmora.Wait(20s), 0);
  }
  const auto rewritten = persist::ReadFile(confPath);
  ASSERT_TRUE(rewritten.has_value());
  ConfData back;
  DecodeConf(*rewritten, back);
  EXPECT_EQ(back, custom);
}

// Voluntary context switches of one thread (`task`) of a process.
long ThreadSwitches(int pid, const std::string& task) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + task + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  }
  return 0;
}

// Voluntary context switches of every thread of a process.
long ContextSwitches(int pid) {
  long total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = ::opendir(tasks.c_str());
  if (!dir) return -1;
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] != '.') total += ThreadSwitches(pid, e->d_name);
  }
  ::closedir(dir);
  return total;
}

// An idle service sleeps: its threads wait on queues and the loop waits for its next timer.
TEST(VelmoraProcess, IdleServiceDoesNotPoll) {
  testing::TempMachineRoot root;
  testing::BackgroundProcess velmora;
  RunOnce(root, velmora);
  std::this_thread::sleep_for(300ms);  // let start-up work (the first tasks) finish
  const long before = ContextSwitches(velmora.pid());
  std::this_thread::sleep_for(1500ms);
  const long after = ContextSwitches(velmora.pid());
  ASSERT_GE(before, 0);
  // Polling workers would switch hundreds of times a second; an idle service hardly at all.
  EXPECT_LT(after - before, 20) << "context switches while idle";
  velmora.Signal(SIGTERM);
  EXPECT_EQ(velmora.Wait(20s), 0);
}

// The thread's switches once its start-up work is done: the first count that stays the same
// for half a second, within ten seconds (-1 when it never does). A loaded machine may run the
// start's last work (the first service tasks, their log lines) well after the service reports
// that it runs; a thread that wakes every half second or more often never settles.
long SettledSwitches(int pid, const std::string& task) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  long count = ThreadSwitches(pid, task);
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(500ms);
    const long now = ThreadSwitches(pid, task);
    if (now == count) return count;
    count = now;
  }
  return -1;
}

// No timer of an idle service is due within seconds of its start (the shortest period is 30 s;
// the 1 s timer runs only with the standby server), so its service thread does not wake.
TEST(VelmoraProcess, AnIdleServiceThreadSleepsUntilItsNextTimer) {
  testing::TempMachineRoot root;
  testing::BackgroundProcess velmora;
  RunOnce(root, velmora);
  // The main thread is the service thread, the one with the timers.
  const std::string main = std::to_string(velmora.pid());
  const long before = SettledSwitches(velmora.pid(), main);
  std::this_thread::sleep_for(2500ms);
  const long after = ThreadSwitches(velmora.pid(), main);
  ASSERT_GT(before, 0);
  EXPECT_EQ(after - before, 0) << "wake-ups of the idle service thread";
  velmora.Signal(SIGTERM);
  EXPECT_EQ(velmora.Wait(20s), 0);
}

}  // namespace
}  // namespace velmora::engine
