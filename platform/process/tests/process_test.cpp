/*
 * Runs real children through the process starter and checks what they observe: a table of
 * command-line splits, arguments and exit codes passed without a shell, descriptor isolation,
 * synchronous start failures, background reaping, a detached session with an output file, waits
 * cut short by a limit, a flag or a descriptor, and pipes. PROBE is run with an output path and an
 * exit code, and the report it writes there is read back. Each test that cuts a wait short, or
 * turns the reaper off, kills or reaps its child itself, so no child outlasts its test.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/persist/atomic_file.h"
#include "platform/process/process.h"
#include "testsupport/child_process.h"
#include "testsupport/temp_root.h"

namespace velmora::process {
namespace {

using Args = std::vector<std::string>;

// One table row: the raw command line and the exact argument vector it must split into.
struct SplitCase {
  const char* line;
  Args args;
};

class SplitCommandLineCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineCases, Splits) { EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().args); }

INSTANTIATE_TEST_SUITE_P(
    Table, SplitCommandLineCases,
    ::testing::Values(SplitCase{"prog a b", {"prog", "a", "b"}},
                      SplitCase{"  prog   a\tb  ", {"prog", "a", "b"}},
                      SplitCase{"\"/opt/my tools/run\" \"two words\"", {"/opt/my tools/run", "two words"}},
                      SplitCase{"a\"b c\"d", {"ab cd"}},
                      SplitCase{"say \\\"hi\\\"", {"say", "\"hi\""}},
                      SplitCase{"C:\\dir\\file x", {"C:\\dir\\file", "x"}},
                      SplitCase{"\"a\\\\\" b", {"a\\", "b"}},
                      SplitCase{"\"\" x", {"", "x"}},
                      SplitCase{"a;rm -rf / |b", {"a;rm", "-rf", "/", "|b"}},
                      SplitCase{"", {}}));

TEST(Process, RunsWithArgumentsWithoutShellAndReturnsExitCode) {
  testing::TempMachineRoot root;
  const std::string out = root.path() + "/probe.txt";
  // The quoted path and "a b" each stay one argument, and $HOME;x must arrive unexpanded, which
  // would not happen if a shell ran the line.
  const auto result = StartCommandLine(std::string("\"") + PROBE + "\" \"" + out + "\" 7 \"a b\" $HOME;x",
                                       StartOptions{.wait = true});
  ASSERT_TRUE(result.started) << result.ErrorText();
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exitCode, 7);
  const auto text = persist::ReadTextFile(out);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("arg:a b\narg:$HOME;x\n"), std::string::npos) << *text;
}

TEST(Process, NoDescriptorOfOursReachesTheChild) {
  testing::TempMachineRoot root;
  const int inheritable = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(inheritable, 0);
  const std::string out = root.path() + "/fds.txt";
  // The probe prints every descriptor beyond 0-2 except its own report file and its directory
  // listing, so any "fd:" line means one of ours leaked into the child.
  const auto result = Start({PROBE, out, "0"}, StartOptions{.wait = true});
  ::close(inheritable);
  ASSERT_TRUE(result.exited);
  const auto text = persist::ReadTextFile(out);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->find("fd:"), std::string::npos) << *text;
}

TEST(Process, MissingProgramIsAStartFailure) {
  // The path has a slash, so no PATH search is made and the missing file comes back as ENOENT at
  // once; an empty line splits into no arguments and cannot start either.
  const auto result = StartCommandLine("/nonexistent/program arg");
  EXPECT_FALSE(result.started);
  EXPECT_EQ(result.error, ENOENT);
  EXPECT_FALSE(StartCommandLine("").started);
}

TEST(Process, ChildrenNotWaitedForAreReaped) {
  testing::TempMachineRoot root;
  // Without wait and with reapInBackground left at true, the child is handed to the background
  // reaper.
  const auto result = Start({PROBE, root.path() + "/x", "0"});
  ASSERT_TRUE(result.started);
  // Once the reaper has collected it, the pid is no longer our child.
  EXPECT_TRUE(testing::WaitFor(
      [&] {
        int status = 0;
        return ::waitpid(result.pid, &status, WNOHANG) < 0 && errno == ECHILD;
      },
      std::chrono::seconds(5)));
}

TEST(Process, ADetachedChildHasASessionAndAnOutputFileOfItsOwnAndIsLeftToTheCaller) {
  testing::TempMachineRoot root;
  StartOptions options;
  options.newSession = true;
  options.outputFile = root.path() + "/output";
  options.workingDirectory = "/";
  options.reapInBackground = false;
  // The file is filled beforehand, so the exact expected text proves the start empties it rather
  // than appending.
  ASSERT_TRUE(persist::WriteFileAtomic(options.outputFile, std::string("left from before\n"), 0644));
  // Standard input is empty, so cat ends at once; the child then waits to be looked at.
  const auto result = Start({"/bin/sh", "-c", "pwd; echo problem >&2; cat; exec sleep 5"}, options);
  ASSERT_TRUE(result.started);
  // pwd shows the working directory "/", and "problem" lands after it because standard error goes
  // into the same file.
  EXPECT_TRUE(testing::WaitFor([&] { return persist::ReadTextFile(options.outputFile) == "/\nproblem\n"; },
                               std::chrono::seconds(5)))
      << persist::ReadTextFile(options.outputFile).value_or("");
  // A session id equal to the pid means the child leads a new session, and differing from ours
  // shows it left our session.
  EXPECT_EQ(::getsid(result.pid), result.pid);
  EXPECT_NE(::getsid(result.pid), ::getsid(0));
  ::kill(result.pid, SIGKILL);
  int status = 0;
  EXPECT_EQ(::waitpid(result.pid, &status, 0), result.pid);
}

TEST(Process, WaitLimitReportsAChildStillRunning) {
  // A 50 ms limit against a 5 s sleep must end with timedOut and no exit.
  const auto result = Start({"/bin/sleep", "5"}, StartOptions{.wait = true, .waitLimit = std::chrono::milliseconds(50)});
  ASSERT_TRUE(result.started);
  EXPECT_TRUE(result.timedOut);
  EXPECT_FALSE(result.exited);
  ::kill(result.pid, SIGKILL);
}

TEST(Process, CancelledWaitLeavesTheChildRunning) {
  std::atomic<bool> cancel{false};
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancel = true;
  });
  // The canceller thread sets the flag after about 50 ms, while the child still sleeps.
  const auto result = Start({"/bin/sleep", "5"}, StartOptions{.wait = true, .cancelWait = &cancel});
  canceller.join();
  ASSERT_TRUE(result.started);
  EXPECT_TRUE(result.waitCancelled);
  EXPECT_FALSE(result.exited);
  ::kill(result.pid, SIGKILL);
}

// A descriptor that becomes readable (the process's stop signal) ends the wait at once; the
// child goes on.
TEST(Process, AReadableCancelDescriptorEndsTheWait) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    [[maybe_unused]] const ssize_t n = ::write(pipeEnds[1], "x", 1);
  });
  const auto start = std::chrono::steady_clock::now();
  // The read end becomes readable when the canceller writes one byte about 50 ms in.
  const auto result = Start({"/bin/sleep", "5"}, StartOptions{.wait = true, .cancelFd = pipeEnds[0]});
  const auto waited = std::chrono::steady_clock::now() - start;
  canceller.join();
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  ASSERT_TRUE(result.started);
  EXPECT_TRUE(result.waitCancelled);
  EXPECT_FALSE(result.exited);
  // Four seconds is well short of the 5 s sleep, so the wait must have ended on the descriptor
  // rather than on the child's exit.
  EXPECT_LT(waited, std::chrono::seconds(4));
  EXPECT_EQ(::kill(result.pid, 0), 0);  // still running
  ::kill(result.pid, SIGKILL);
}

// Reads a descriptor to its end (it is non-blocking: waits for each piece).
std::string ReadToEnd(int fd) {
  std::string text;
  char block[256];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) return text + "<timed out>";
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n <= 0) return text;
    text.append(block, static_cast<size_t>(n));
  }
}

TEST(Process, PipesCarryTheChildsStandardStreamsAndNothingElseOfOurs) {
  const int inheritable = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(inheritable, 0);
  // The shell reports the descriptors it has beyond 0-2 after copying its input to its output.
  const auto result = Start({"/bin/sh", "-c", "cat; echo err >&2; ls /proc/self/fd | grep -v '^[012]$' | wc -l"},
                            StartOptions{.reapInBackground = false, .pipes = true});
  ::close(inheritable);
  ASSERT_TRUE(result.started) << result.ErrorText();
  // Each of our ends must lie beyond 0-2 and be both close-on-exec and non-blocking, so later
  // children cannot inherit it.
  for (int fd : {result.stdinFd, result.stdoutFd, result.stderrFd}) {
    ASSERT_GE(fd, 3);
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(::fcntl(fd, F_GETFL) & O_NONBLOCK);
  }
  // Closing standard input after the write gives cat end of file, which lets the shell go on to
  // the rest of its script.
  ASSERT_EQ(::write(result.stdinFd, "to the child\n", 13), 13);
  ::close(result.stdinFd);
  // "ls" lists its own directory descriptor: one beyond 0-2.
  EXPECT_EQ(ReadToEnd(result.stdoutFd), "to the child\n1\n");
  EXPECT_EQ(ReadToEnd(result.stderrFd), "err\n");
  ::close(result.stdoutFd);
  ::close(result.stderrFd);
  int status = 0;
  // reapInBackground is false, so the test reaps the child itself after draining both pipes.
  EXPECT_EQ(::waitpid(result.pid, &status, 0), result.pid);
}

TEST(Process, PipesAreRefusedWithWaitOrAnOutputFile) {
  // Pipes combined with wait or with an output file must fail with EINVAL and leave every
  // descriptor at -1.
  for (const StartOptions& options : {StartOptions{.wait = true, .pipes = true},
                                      StartOptions{.outputFile = "/dev/null", .pipes = true}}) {
    const auto result = Start({"/bin/true"}, options);
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.error, EINVAL);
    EXPECT_EQ(result.stdoutFd, -1);
  }
}

}  // namespace
}  // namespace velmora::process
