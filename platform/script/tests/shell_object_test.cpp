// WScript.Shell: programs started by scripts, and the process environment.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/persist/atomic_file.h"
#include "platform/stop/stop_signal.h"
#include "platform/script/tests/script_fixture.h"
#include "testsupport/child_process.h"
#include "testsupport/temp_root.h"

namespace velmora::script::testing {
namespace {

// Children of this process that have ended but were not reaped.
int ZombieChildren() {
  int zombies = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return -1;
  const std::string self = std::to_string(getpid());
  while (dirent* e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream status(std::string("/proc/") + e->d_name + "/status");
    std::string line, state, parent;
    while (std::getline(status, line)) {
      if (line.rfind("State:", 0) == 0) state = line;
      if (line.rfind("PPid:", 0) == 0) parent = line.substr(5);
    }
    parent.erase(0, parent.find_first_not_of(" \t"));
    if (parent == self && state.find('Z') != std::string::npos) ++zombies;
  }
  closedir(proc);
  return zombies;
}

// Children of this process still running the program `path`.
std::vector<int> ChildrenRunning(const std::string& path) {
  std::vector<int> pids;
  DIR* proc = opendir("/proc");
  if (!proc) return pids;
  const std::string self = std::to_string(getpid());
  while (dirent* e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream status(std::string("/proc/") + e->d_name + "/status");
    std::string line, parent;
    while (std::getline(status, line)) {
      if (line.rfind("PPid:", 0) == 0) parent = line.substr(5);
    }
    parent.erase(0, parent.find_first_not_of(" \t"));
    std::ifstream cmdline(std::string("/proc/") + e->d_name + "/cmdline");
    std::string program;
    std::getline(cmdline, program, '\0');
    if (parent == self && program == path) pids.push_back(std::atoi(e->d_name));
  }
  closedir(proc);
  return pids;
}

class ShellObjectTest : public ::testing::Test {
 protected:
  std::string Out(const std::string& name) const { return root_.path() + "/" + name; }
  velmora::testing::TempMachineRoot root_;
};

TEST_F(ShellObjectTest, RunWaitsAndReturnsTheExitCodeWithTheRightArguments) {
  const int inheritable = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(inheritable, 0);
  ScriptHost host;
  // A stream the script holds open while the program runs must not reach the program either.
  const std::string script = "Set fso = CreateObject(\"Scripting.FileSystemObject\")\n"
                             "Set logFile = fso.CreateTextFile(\"" + Out("log.txt") + "\")\n"
                             "Set sh = CreateObject(\"WScript.Shell\")\n"
                             "Out sh.Run(\"\"\"" PROBE "\"\" \"\"" + Out("args.txt") +
                             "\"\" 7 \"\"two words\"\" $HOME;x\", 1, True)\n"
                             "logFile.Close";
  const bool loaded = host.Load(script);
  ::close(inheritable);
  ASSERT_TRUE(loaded) << host.ErrorSummary();
  EXPECT_EQ(host.Output(), "7");
  const auto args = persist::ReadTextFile(Out("args.txt"));
  ASSERT_TRUE(args);
  EXPECT_NE(args->find("arg:two words\narg:$HOME;x\n"), std::string::npos) << *args;
  EXPECT_EQ(args->find("fd:"), std::string::npos) << *args;
}

TEST_F(ShellObjectTest, RunWithoutWaitReturnsZeroAndLeavesNoZombie) {
  ScriptHost host;
  ASSERT_TRUE(host.Load("Set sh = CreateObject(\"WScript.Shell\")\nOut sh.Run(\"" PROBE " " + Out("done.txt") +
                        " 3\")"))
      << host.ErrorSummary();
  EXPECT_EQ(host.Output(), "0");
  EXPECT_TRUE(velmora::testing::WaitFor([&] { return persist::ReadTextFile(Out("done.txt")).has_value(); },
                                        std::chrono::seconds(10)));
  EXPECT_TRUE(velmora::testing::WaitFor([] { return ZombieChildren() == 0; }, std::chrono::seconds(10)));
}

TEST_F(ShellObjectTest, AMissingProgramIsARuntimeError) {
  ScriptHost host;
  ASSERT_TRUE(host.Load("Set sh = CreateObject(\"WScript.Shell\")\nSub Start\n  sh.Run \"/nonexistent/program "
                        "arg\", 0, True\nEnd Sub\nSub Trapped\n  On Error Resume Next\n  Start\n  Out Err.Number\n"
                        "End Sub"));
  EXPECT_FALSE(host.Call("Start"));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].number, static_cast<int32_t>(0x80070002u));
  EXPECT_EQ(host.errors[0].description, "The system cannot find the file specified.");
  EXPECT_EQ(host.errors[0].line, 2u);
  EXPECT_TRUE(host.Call("Trapped"));
  EXPECT_EQ(host.Output(), "-2147024894");
}

TEST_F(ShellObjectTest, EnvironmentIsReadAndChangesReachOnlyStartedPrograms) {
  ASSERT_EQ(::setenv("VELMORA_SCRIPT_TEST", "from test", 1), 0);
  ::unsetenv("VELMORA_SCRIPT_CHILD");
  ScriptHost host;
  ASSERT_TRUE(host.Load("Set sh = CreateObject(\"WScript.Shell\")\n"
                        "Set env = sh.Environment(\"PROCESS\")\n"
                        "Out env(\"VELMORA_SCRIPT_TEST\"), sh.Environment()(\"VELMORA_SCRIPT_TEST\"), "
                        "env.Item(\"VELMORA_NO_SUCH_VARIABLE\") = \"\"\n"
                        "Out sh.ExpandEnvironmentStrings(\"[%VELMORA_SCRIPT_TEST%] %VELMORA_NO_SUCH_VARIABLE% 100%\")\n"
                        "env(\"VELMORA_SCRIPT_CHILD\") = \"for the child\"\n"
                        "Out sh.Run(\"/bin/sh -c \"\"printf %s \\\"\"$VELMORA_SCRIPT_CHILD\\\"\" > " +
                        Out("env.txt") + "\"\"\", 0, True)\n"
                        "On Error Resume Next\nSet bad = sh.Environment(\"Bogus\")\nOut Err.Number"))
      << host.ErrorSummary();
  EXPECT_EQ(host.Output(), "from test|from test|True|[from test] %VELMORA_NO_SUCH_VARIABLE% 100%|0|5");
  EXPECT_EQ(persist::ReadTextFile(Out("env.txt")), "for the child");
  EXPECT_EQ(std::getenv("VELMORA_SCRIPT_CHILD"), nullptr);  // the host's environment is untouched
  ::unsetenv("VELMORA_SCRIPT_TEST");
}

TEST_F(ShellObjectTest, InterruptEndsAWaitForAProgram) {
  ScriptHost host;
  ASSERT_TRUE(host.Load("Sub Wait\n  Set sh = CreateObject(\"WScript.Shell\")\n  sh.Run \"/bin/sleep 3\", 0, True\n"
                        "  Out \"after\"\nEnd Sub"));
  const bool finished = host.CallInterruptedAfter("Wait", std::chrono::milliseconds(200));
  EXPECT_FALSE(finished);
  EXPECT_EQ(host.Output(), "");
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].description, "The script was stopped by its host");
}

// A stop of the process ends a wait for a program at once and the script with it, even one that
// traps errors; the program goes on alone and is still reaped.
TEST_F(ShellObjectTest, AStopEndsAWaitForAProgramAndTheScript) {
  ScriptHost host;
  ASSERT_TRUE(host.Load("Sub Wait\n  On Error Resume Next\n  Set sh = CreateObject(\"WScript.Shell\")\n"
                        "  sh.Run \"/bin/sleep 300\", 0, True\n  Out \"after\"\nEnd Sub"));
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop::RaiseStop();
  });
  const auto start = std::chrono::steady_clock::now();
  const bool finished = host.Call("Wait");
  const auto waited = std::chrono::steady_clock::now() - start;
  stopper.join();
  stop::LowerStopForTests();
  EXPECT_FALSE(finished);
  EXPECT_LT(waited, std::chrono::seconds(10));  // far below the program's 300 s
  EXPECT_EQ(host.Output(), "");
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].description, "The script was stopped: the service is stopping");
  // The program still runs; the test ends it.
  const std::vector<int> left = ChildrenRunning("/bin/sleep");
  EXPECT_EQ(left.size(), 1u);
  for (const int pid : left) ::kill(pid, SIGKILL);
}

}  // namespace
}  // namespace velmora::script::testing
