// WScript.Shell: programs started by scripts (Run and Exec), the process environment and the
// current directory.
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
#include "platform/script/errors.h"
#include "platform/script/tests/script_fixture.h"
#include "platform/stop/stop_signal.h"
#include "testsupport/child_process.h"
#include "testsupport/temp_root.h"

namespace velmora::script::testing {
namespace {

// Children of this process that have ended but were not reaped.
int ZombieChildren() {
  // Reads the status file of every numeric /proc entry and counts those whose PPid is this process
  // and whose State line holds Z. It returns -1 when /proc cannot be opened, so a wait for zero
  // then never succeeds.
  int zombies = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return -1;
  const std::string self = std::to_string(getpid());
  while (dirent* e = readdir(proc)) {
    // Entries that do not start with a digit, such as self or sys, are not processes.
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream status(std::string("/proc/") + e->d_name + "/status");
    std::string line, state, parent;
    while (std::getline(status, line)) {
      if (line.rfind("State:", 0) == 0) state = line;
      if (line.rfind("PPid:", 0) == 0) parent = line.substr(5);
    }
    // substr(5) leaves the whitespace after "PPid:", so "PPid:\t1234" becomes "\t1234" and then
    // "1234" before the comparison.
    parent.erase(0, parent.find_first_not_of(" \t"));
    if (parent == self && state.find('Z') != std::string::npos) ++zombies;
  }
  closedir(proc);
  return zombies;
}

// Children of this process still running `commandLine` (its arguments joined by blanks).
std::vector<int> ChildrenRunning(const std::string& commandLine) {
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
    // cmdline separates arguments with NUL bytes. Joined with blanks, "/bin/sleep\0300\0" becomes
    // "/bin/sleep 300", the form callers pass.
    std::ifstream cmdline(std::string("/proc/") + e->d_name + "/cmdline");
    std::string running, argument;
    while (std::getline(cmdline, argument, '\0')) running += (running.empty() ? "" : " ") + argument;
    if (parent == self && running == commandLine) pids.push_back(std::atoi(e->d_name));
  }
  closedir(proc);
  return pids;
}

// Each test gets a fresh temporary root. Out builds file paths inside it, so tests never share
// files.
class ShellObjectTest : public ::testing::Test {
 protected:
  std::string Out(const std::string& name) const { return root_.path() + "/" + name; }
  velmora::testing::TempMachineRoot root_;
};

TEST_F(ShellObjectTest, RunWaitsAndReturnsTheExitCodeWithTheRightArguments) {
  // This descriptor would reach the started program if Run passed inherited descriptors on. The
  // test checks for that by expecting no "fd:" line in the args file.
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
  // The descriptor is closed only after Load, which runs the script and waits for the program, so
  // it stays open for the whole run.
  const bool loaded = host.Load(script);
  ::close(inheritable);
  ASSERT_TRUE(loaded) << host.ErrorSummary();
  // Run with waiting set returns the program's exit code, here driven by the "7" argument.
  EXPECT_EQ(host.Output(), "7");
  const auto args = persist::ReadTextFile(Out("args.txt"));
  ASSERT_TRUE(args);
  // Doubled quotes in the script become quotes on the command line. "two words" therefore arrives
  // as one argument, and "$HOME;x" arrives unexpanded, which shows no shell split or expanded the
  // line.
  EXPECT_NE(args->find("arg:two words\narg:$HOME;x\n"), std::string::npos) << *args;
  EXPECT_EQ(args->find("fd:"), std::string::npos) << *args;
}

TEST_F(ShellObjectTest, RunWithoutWaitReturnsZeroAndLeavesNoZombie) {
  ScriptHost host;
  ASSERT_TRUE(host.Load("Set sh = CreateObject(\"WScript.Shell\")\nOut sh.Run(\"" PROBE " " + Out("done.txt") +
                        " 3\")"))
      << host.ErrorSummary();
  // With no wait argument, Run returns 0 at once instead of an exit code.
  EXPECT_EQ(host.Output(), "0");
  EXPECT_TRUE(velmora::testing::WaitFor([&] { return persist::ReadTextFile(Out("done.txt")).has_value(); },
                                        std::chrono::seconds(10)));
  // The engine must reap the finished child even though the script never waited on it.
  EXPECT_TRUE(velmora::testing::WaitFor([] { return ZombieChildren() == 0; }, std::chrono::seconds(10)));
}

TEST_F(ShellObjectTest, AMissingProgramIsARuntimeError) {
  ScriptHost host;
  ASSERT_TRUE(host.Load("Set sh = CreateObject(\"WScript.Shell\")\nSub Start\n  sh.Run \"/nonexistent/program "
                        "arg\", 0, True\nEnd Sub\nSub Trapped\n  On Error Resume Next\n  Start\n  Out Err.Number\n"
                        "End Sub"));
  // Start's error is uncaught, so the call fails and the site gets exactly one report.
  EXPECT_FALSE(host.Call("Start"));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].number, static_cast<int32_t>(0x80070002u));
  EXPECT_EQ(host.errors[0].description, "The system cannot find the file specified.");
  // Lines count from startingLine, 0 here, so the Run on the script's third line reports 2.
  EXPECT_EQ(host.errors[0].line, 2u);
  // The error raised inside Start reaches the caller's On Error Resume Next. Trapped therefore
  // succeeds, and Err.Number holds the error.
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
  // Both ways of reading the process environment see the variable. An unset variable reads as "",
  // so the comparison gives True. ExpandEnvironmentStrings leaves unknown names and a lone % as
  // they are. The shell exits 0, and an unknown environment kind sets Err.Number to 5.
  EXPECT_EQ(host.Output(), "from test|from test|True|[from test] %VELMORA_NO_SUCH_VARIABLE% 100%|0|5");
  EXPECT_EQ(persist::ReadTextFile(Out("env.txt")), "for the child");
  // The variable the script set reached the child through env.txt, yet the test process still
  // lacks it.
  EXPECT_EQ(std::getenv("VELMORA_SCRIPT_CHILD"), nullptr);  // the host's environment is untouched
  ::unsetenv("VELMORA_SCRIPT_TEST");
}

TEST_F(ShellObjectTest, InterruptEndsAWaitForAProgram) {
  ScriptHost host;
  ASSERT_TRUE(host.Load("Sub Wait\n  Set sh = CreateObject(\"WScript.Shell\")\n  sh.Run \"/bin/sleep 3\", 0, True\n"
                        "  Out \"after\"\nEnd Sub"));
  // The interrupt lands at 200 ms, long before the 3 s sleep ends, so Out "after" must never run.
  const bool finished = host.CallInterruptedAfter("Wait", std::chrono::milliseconds(200));
  EXPECT_FALSE(finished);
  EXPECT_EQ(host.Output(), "");
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].description, "The script was stopped by its host");
}

TEST_F(ShellObjectTest, ExecReadsTheProgramsOutputAndExitCode) {
  ScriptHost host;
  ASSERT_TRUE(host.Load(R"vbs(
Set sh = CreateObject("WScript.Shell")
Set e = sh.Exec("/bin/echo hello ""two words""")
Out e.StdOut.ReadAll, e.ProcessID > 0, TypeName(e)
Do While e.Status = 0 : Loop
Out e.Status, e.ExitCode
Set e = sh.Exec("/bin/sh -c ""echo one; echo two; echo problem >&2; exit 3""")
Do Until e.StdOut.AtEndOfStream
  Out "line " & e.StdOut.ReadLine
Loop
Out e.StdErr.ReadAll, e.StdOut.ReadAll = ""
Do While e.Status = 0 : Loop
Out e.ExitCode)vbs"))
      << host.ErrorSummary();
  // echo's trailing newline stays in ReadAll. Status turns 1 once the program has ended. ReadLine
  // strips line ends, and stderr is read apart from stdout, with the exit code 3 kept.
  EXPECT_EQ(host.Output(), "hello two words\n|True|IWshExec|1|0|line one|line two|problem\n|True|3");
}

TEST_F(ShellObjectTest, ExecWritesToTheProgramsInputAndReadsBothOutputsWithoutBlocking) {
  ScriptHost host;
  ASSERT_TRUE(host.Load(R"vbs(
Set sh = CreateObject("WScript.Shell")
Set e = sh.Exec("/bin/cat")
e.StdIn.Write "first "
e.StdIn.WriteLine "line"
e.StdIn.WriteBlankLines 1
e.StdIn.Close
Out e.StdOut.Read(5), e.StdOut.ReadLine, e.StdOut.AtEndOfLine, e.StdOut.ReadAll = vbLf
' A program that fills its error pipe before it writes its output.
Set e = sh.Exec("/bin/sh -c ""head -c 300000 /dev/zero | tr '\000' x >&2; echo done""")
Out e.StdOut.ReadLine, Len(e.StdErr.ReadAll))vbs"))
      << host.ErrorSummary();
  // Read(5) takes "first", ReadLine takes " line", and the blank line's newline is then next, so
  // AtEndOfLine is True and ReadAll gives just vbLf. The second program writes 300000 bytes to
  // stderr before any stdout, so ReadLine on stdout returns only if stderr keeps being drained.
  EXPECT_EQ(host.Output(), "first| line|True|True|done|300000");
}

TEST_F(ShellObjectTest, ExecOfAMissingProgramIsARuntimeError) {
  ScriptHost host;
  ASSERT_TRUE(host.Load("On Error Resume Next\nSet e = CreateObject(\"WScript.Shell\").Exec(\"/nonexistent/tool\")\n"
                        "Out Err.Number, Err.Description, IsEmpty(e)"));
  // A failed Exec assigns nothing, so e stays Empty.
  EXPECT_EQ(host.Output(), "-2147024894|The system cannot find the file specified.|True");
}

TEST_F(ShellObjectTest, ExecLeavesNoZombieOnceTheScriptLetsGo) {
  {
    ScriptHost host;
    // The host and its engine are destroyed at the end of this scope, while the echo process may
    // still be running.
    ASSERT_TRUE(host.Load("Set e = CreateObject(\"WScript.Shell\").Exec(\"/bin/echo gone\")\nSet e = Nothing"));
  }
  // After destruction the ended child must still be reaped by someone, not left as a zombie.
  EXPECT_TRUE(velmora::testing::WaitFor([] { return ZombieChildren() == 0; }, std::chrono::seconds(10)));
}

TEST_F(ShellObjectTest, CurrentDirectoryIsTheScriptsOwn) {
  // This is the process's working directory, compared again at the end.
  char before[4096];
  ASSERT_NE(::getcwd(before, sizeof before), nullptr);
  ScriptHost host;
  ASSERT_TRUE(host.Load("Set sh = CreateObject(\"WScript.Shell\")\n"
                        "Out sh.CurrentDirectory = \"" + std::string(before) + "\"\n"
                        "sh.CurrentDirectory = \"" + root_.path() + "\"\n"
                        "Out sh.CurrentDirectory = \"" + root_.path() + "\", sh.Exec(\"/bin/pwd\").StdOut.ReadLine = "
                        "sh.CurrentDirectory\n"
                        "sh.Run \"/bin/sh -c \"\"pwd > ran-here.txt\"\"\", 0, True\n"
                        "Set f = CreateObject(\"Scripting.FileSystemObject\").CreateTextFile(\"written-here.txt\")\n"
                        "f.Close\n"
                        "On Error Resume Next\nsh.CurrentDirectory = \"no-such-folder\"\nOut Err.Number"))
      << host.ErrorSummary();
  // The first True shows CurrentDirectory starts as the process's directory. After it is set,
  // Exec's pwd, Run's shell and CreateTextFile's relative path all resolve against it. A missing
  // folder then gives -2147024894.
  EXPECT_EQ(host.Output(), "True|True|True|-2147024894");
  EXPECT_TRUE(persist::ReadTextFile(Out("ran-here.txt")).has_value());
  EXPECT_TRUE(persist::ReadTextFile(Out("written-here.txt")).has_value());
  char after[4096];
  ASSERT_NE(::getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after) << "the process's own directory is untouched";
}

TEST_F(ShellObjectTest, EnvironmentCountsAndEnumeratesItsVariables) {
  ASSERT_EQ(::setenv("VELMORA_SCRIPT_TEST", "listed", 1), 0);
  ScriptHost host;
  ASSERT_TRUE(host.Load(R"vbs(
Set env = CreateObject("WScript.Shell").Environment("PROCESS")
env("VELMORA_SCRIPT_OWN") = "mine"
found = ""
For Each entry In env
  If Left(entry, 16) = "VELMORA_SCRIPT_T" Or Left(entry, 16) = "VELMORA_SCRIPT_O" Then found = found & entry & ";"
Next
Out found, env.Count > 1, env.Count = env.Length
env.Remove "VELMORA_SCRIPT_OWN"
Out env("VELMORA_SCRIPT_OWN") = "")vbs"))
      << host.ErrorSummary();
  EXPECT_EQ(host.Output(), "VELMORA_SCRIPT_OWN=mine;VELMORA_SCRIPT_TEST=listed;|True|True|True");
  ::unsetenv("VELMORA_SCRIPT_TEST");
}

// A stop of the process ends a wait for a program at once and the script with it, even one that
// traps errors; the program goes on alone.
TEST_F(ShellObjectTest, AStopEndsAWaitForAProgramAndTheScript) {
  ScriptHost host;
  ASSERT_TRUE(host.Load("Sub Wait\n  On Error Resume Next\n  Set sh = CreateObject(\"WScript.Shell\")\n"
                        "  sh.Run \"/bin/sleep 300\", 0, True\n  Out \"after\"\nEnd Sub"));
  // The stop is raised from another thread while the main thread is blocked inside Call waiting
  // for sleep.
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop::RaiseStop();
  });
  const auto start = std::chrono::steady_clock::now();
  const bool finished = host.Call("Wait");
  const auto waited = std::chrono::steady_clock::now() - start;
  stopper.join();
  // The stop is process-wide, so it is lowered before any expectation. A failure then cannot leave
  // it raised for later tests.
  stop::LowerStopForTests();
  EXPECT_FALSE(finished);
  EXPECT_LT(waited, std::chrono::seconds(10));  // far below the program's 300 s
  EXPECT_EQ(host.Output(), "");
  ASSERT_EQ(host.errors.size(), 1u);
  // The abort bypasses the script's On Error Resume Next; "after" never prints.
  EXPECT_EQ(host.errors[0].number, error::kAborted);
  EXPECT_EQ(host.errors[0].description, "The script was stopped: the service is stopping");
  // The program still runs; the test ends it.
  const std::vector<int> left = ChildrenRunning("/bin/sleep 300");
  EXPECT_EQ(left.size(), 1u);
  for (const int pid : left) ::kill(pid, SIGKILL);
}

// The stop of the service, or the host's interrupt, ends a script waiting on a program's output.
TEST_F(ShellObjectTest, TheStopAndTheInterruptEndAnExecWait) {
  ScriptHost host;
  ASSERT_TRUE(host.Load(R"vbs(
Sub WaitForOutput
  On Error Resume Next
  Set e = CreateObject("WScript.Shell").Exec("/bin/sleep 5")
  Out e.StdOut.ReadAll
  Out "after"
End Sub)vbs"));
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop::RaiseStop();
  });
  // The script is blocked in StdOut.ReadAll on a program that writes nothing for 5 s when the stop
  // arrives.
  EXPECT_FALSE(host.Call("WaitForOutput"));
  stopper.join();
  stop::LowerStopForTests();
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].number, error::kAborted);
  EXPECT_EQ(host.errors[0].description, "The script was stopped: the service is stopping");
  EXPECT_EQ(host.Output(), "");

  // Errors are cleared so the interrupt half counts only its own report.
  host.errors.clear();
  EXPECT_FALSE(host.CallInterruptedAfter("WaitForOutput", std::chrono::milliseconds(200)));
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].description, "The script was stopped by its host");
  EXPECT_EQ(host.Output(), "");
}

}  // namespace
}  // namespace velmora::script::testing
