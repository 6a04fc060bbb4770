/*
 * Starts child programs with posix_spawn, using the current environment plus extra "NAME=value"
 * entries. RunCommand runs a program to completion, reading its stdout and stderr through pipes
 * until both close or the deadline kills it. BackgroundProcess sends a program's output to an
 * appended log file and tracks it by pid_. pid_ returns to -1 once Running or Wait reaps the
 * child, and exitCode_ then keeps its code. WaitFor's 20 ms polling drives Wait, WaitUntilReady
 * and, through Wait, Terminate. The destructor kills and reaps whatever child is still tracked.
 */
#include "testsupport/child_process.h"

#include "platform/process/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>


namespace velmora::testing {

namespace {

// The pointers point into `strings`, so that vector must stay alive and unresized while they are
// used; the trailing null ends the list as posix_spawn requires.
std::vector<char*> CArray(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// A normal exit gives its code (0 to 255); death by a signal gives -1, so a killed child never
// looks like a clean exit.
int DecodeStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Starts argv[0] with our environment plus `extraEnv` and the given descriptor actions, which it
// consumes; the posix_spawn result.
int Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
          posix_spawn_file_actions_t& actions, pid_t& pid) {
  // argv is copied because CArray needs writable character data that lives until posix_spawn
  // returns.
  auto args = argv;
  auto env = process::MergedEnvironment(extraEnv);
  auto cargs = CArray(args);
  auto cenv = CArray(env);
  // cargs[0] is taken as a path and is not searched for on PATH, because this is posix_spawn and
  // not posix_spawnp; no spawn attributes are passed.
  const int rc = ::posix_spawn(&pid, cargs[0], &actions, nullptr, cargs.data(), cenv.data());
  // The actions are destroyed here whether or not the spawn worked, so callers must not destroy
  // them again.
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                         std::chrono::milliseconds timeout) {
  CommandResult result;
  int outPipe[2], errPipe[2];
  // If a pipe cannot be made, the default result is returned: exit code -1, no output, not timed
  // out.
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, dup2 puts the pipes' write ends on descriptors 1 and 2; O_CLOEXEC closes the
  // original descriptors at exec, so only these copies stay open.
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  pid_t pid = -1;
  // Right after the spawn the parent closes its own write ends; otherwise read would never see end
  // of file, and the loop would run on to the deadline.
  const int rc = Spawn(argv, extraEnv, actions, pid);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (rc != 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    // argv must not be empty, since argv[0] is read both for the spawn and for this message.
    result.err = "cannot start " + argv[0];
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  // Counts the pipes still open; a read that returns 0 or an error closes that pipe and lowers the
  // count.
  int open = 2;
  while (open > 0) {
    // The wait is recomputed on every pass; for example, with a 60 s timeout and 59.2 s gone, poll
    // gets 800 ms.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // On expiry the child is killed and the loop stops with data possibly unread; the pipes still
    // open are closed below.
    if (left.count() <= 0) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    // A failed poll, such as one cut short by a signal, just retries; the deadline check above
    // still bounds the loop.
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP is included so that a pipe closed with no data left still gets a read that returns
      // 0; poll ignores the -1 entries of pipes already closed.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  // This waitpid has no deadline: after SIGKILL it returns soon, but a child that closed its
  // output early and keeps running holds it here.
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A timed-out run reports -1, even if the child had exited normally at that moment.
  result.exitCode = result.timedOut ? -1 : DecodeStatus(status);
  return result;
}

// Only a child still tracked is killed; a reaped one has pid_ at -1, so no signal goes to a pid
// the system may have reused.
BackgroundProcess::~BackgroundProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

bool BackgroundProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                              const std::string& logFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, the log opens on descriptor 1 for appending and is created with mode 0644 if
  // missing; the dup2 below gives stderr the same open file and offset.
  posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int rc = Spawn(argv, extraEnv, actions, pid);
  // On failure pid_ is left as it was.
  if (rc != 0) return false;
  pid_ = pid;
  return true;
}

// False when no child is tracked or when kill fails.
bool BackgroundProcess::Signal(int signo) { return pid_ > 0 && ::kill(pid_, signo) == 0; }

bool BackgroundProcess::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  // Any result other than pid_ counts as still running, both 0 (not exited yet) and -1 (an error).
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
  // Reaping here records the code and forgets the pid, so a later Wait returns exitCode_ at once.
  exitCode_ = DecodeStatus(status);
  pid_ = -1;
  return false;
}

void BackgroundProcess::Terminate(std::chrono::milliseconds grace) {
  // Does nothing for a program that was never started or has already been reaped.
  if (!Running()) return;
  Signal(SIGTERM);
  // Wait returns -1 both on a time-out and for death by a signal; Running tells the two apart,
  // because a reaped child leaves it false.
  if (Wait(grace) < 0 && Running()) {
    Signal(SIGKILL);
    // The wait after SIGKILL also lasts up to `grace`, so the whole call can take about twice
    // that, for example 10 s with the default of 5 s.
    Wait(grace);
  }
}

BackgroundProcess::StartUp BackgroundProcess::WaitUntilReady(const std::function<bool()>& ready,
                                                              std::chrono::milliseconds timeout) {
  bool ended = false;
  // The condition checks Running first, so a child that dies during start-up ends the wait at once
  // instead of after `timeout`; `ended` records that this happened.
  const bool done = WaitFor(
      [&] {
        if (!Running()) {
          ended = true;
          return true;
        }
        return ready();
      },
      timeout);
  // `ended` is checked first because `done` is also true when the child ended.
  if (ended) return StartUp::kEnded;
  return done ? StartUp::kReady : StartUp::kTimedOut;
}

std::string FindProgram(const std::vector<std::string>& paths) {
  for (const std::string& path : paths)
    if (::access(path.c_str(), X_OK) == 0) return path;
  return {};
}

bool StartChoosingPortAgain(const std::function<bool()>& startOnce, const std::function<void()>& stop) {
  // Three attempts; `stop` runs after each failed one, the last included, so nothing is left
  // half-started when this returns false.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (startOnce()) return true;
    stop();
  }
  return false;
}

int BackgroundProcess::Wait(std::chrono::milliseconds timeout) {
  // For a child already reaped this returns the stored code; for one never started it returns -1.
  if (pid_ <= 0) return exitCode_;
  int status = 0;
  int code = -1;
  const bool exited = WaitFor(
      [&] {
        // A non-blocking waitpid that WaitFor repeats every 20 ms.
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
          code = DecodeStatus(status);
          return true;
        }
        return false;
      },
      timeout);
  // The state changes only on exit; after a time-out the child stays tracked.
  if (exited) {
    pid_ = -1;
    exitCode_ = code;
  }
  return exited ? code : -1;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // The condition is checked before the deadline, so a zero timeout still tries it once; the
    // wait can overrun by up to one 20 ms sleep plus the time of the check.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace velmora::testing
