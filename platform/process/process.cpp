#include "platform/process/process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace velmora::process {

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  std::string current;
  bool inArg = false;
  bool quoted = false;
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == '\\') {
      size_t slashes = 0;
      while (i < line.size() && line[i] == '\\') {
        ++slashes;
        ++i;
      }
      if (i < line.size() && line[i] == '"') {
        current.append(slashes / 2, '\\');
        if (slashes % 2 == 1) {
          current += '"';
          ++i;
        }
        // An even count leaves the quote to toggle grouping below.
      } else {
        current.append(slashes, '\\');
      }
      inArg = true;
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
      inArg = true;
      ++i;
      continue;
    }
    if ((c == ' ' || c == '\t' || c == '\n' || c == '\r') && !quoted) {
      if (inArg) args.push_back(std::move(current));
      current.clear();
      inArg = false;
      ++i;
      continue;
    }
    current += c;
    inArg = true;
    ++i;
  }
  if (inArg) args.push_back(std::move(current));
  return args;
}

std::string StartResult::ErrorText() const { return error ? std::strerror(error) : std::string(); }

namespace {

// `base` with `extra` added, an entry of `extra` replacing one of `base` with the same name.
std::vector<std::string> Merged(std::vector<std::string> base, const std::vector<std::string>& extra) {
  std::erase_if(base, [&](const std::string& entry) {
    const std::string_view name = std::string_view(entry).substr(0, entry.find('='));
    return std::any_of(extra.begin(), extra.end(),
                       [&](const std::string& x) { return std::string_view(x).substr(0, x.find('=')) == name; });
  });
  base.insert(base.end(), extra.begin(), extra.end());
  return base;
}

}  // namespace

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> ours;
  for (char** e = environ; *e; ++e) ours.emplace_back(*e);
  return Merged(std::move(ours), extra);
}

namespace {

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

void ReapInBackground(int pid) {
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

namespace {

// The three pipes of a child's standard input, output and error; [n][0] is the read end. Every
// end is above 2, so that putting the child's ends in place cannot overwrite another of them.
struct StdioPipes {
  int ends[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};

  int Open() {
    for (auto& pair : ends) {
      if (::pipe2(pair, O_CLOEXEC) != 0) return errno;
      for (int& end : pair) {
        if (end > 2) continue;
        const int moved = ::fcntl(end, F_DUPFD_CLOEXEC, 3);
        const int error = errno;
        ::close(end);
        end = moved;
        if (end < 0) return error;
      }
    }
    return 0;
  }
  int ChildEnd(int stream) const { return ends[stream][stream == 0 ? 0 : 1]; }
  int ParentEnd(int stream) const { return ends[stream][stream == 0 ? 1 : 0]; }
  void CloseChildEnds() {
    for (int stream = 0; stream < 3; ++stream) Close(ends[stream][stream == 0 ? 0 : 1]);
  }
  void CloseAll() {
    for (auto& pair : ends)
      for (int& end : pair) Close(end);
  }
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// Starts the program with posix_spawn, as our own user; the spawn's error, or 0.
int SpawnAsUs(const std::vector<std::string>& argv, const StartOptions& options, pid_t& pid,
              const StdioPipes* pipes) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  if (pipes) {
    for (int stream = 0; stream < 3; ++stream)
      posix_spawn_file_actions_adddup2(&actions, pipes->ChildEnd(stream), stream);
  }
  if (!options.outputFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0640);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  // Only standard input, output and error reach the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (!options.workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);  // the service blocks its control signals
  posix_spawnattr_setsigdefault(&attributes, &all);
  if (options.newSession) {
    flags |= POSIX_SPAWN_SETSID;
  } else if (options.newProcessGroup) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  posix_spawnattr_setflags(&attributes, flags);

  auto args = argv;
  auto env = MergedEnvironment(options.extraEnv);
  auto cargs = Pointers(args);
  auto cenv = Pointers(env);
  const int rc = ::posix_spawnp(&pid, cargs[0], &actions, &attributes, cargs.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return rc;
}

// The files to try for `program`: itself when it names a path, else the program in each folder
// of `searchPath`, in order.
std::vector<std::string> ProgramCandidates(const std::string& program, std::string_view searchPath) {
  if (program.find('/') != std::string::npos) return {program};
  std::vector<std::string> candidates;
  size_t start = 0;
  for (;;) {
    const size_t colon = searchPath.find(':', start);
    const std::string_view folder = searchPath.substr(start, colon == std::string_view::npos ? colon : colon - start);
    candidates.push_back((folder.empty() ? std::string(".") : std::string(folder)) + "/" + program);
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  return candidates;
}

// Ends the child of SpawnAsUser after a failed step, telling the parent the step's errno.
[[noreturn]] void ReportStartErrorAndExit(int errorPipe, int error) {
  while (::write(errorPipe, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// What the child of SpawnAsUser does between fork and exec; only async-signal-safe calls. Reports
// a failure's errno on `errorPipe` and ends; on success the pipe closes with the exec.
[[noreturn]] void BecomeUserAndExec(const UserAccount& user, const StartOptions& options, const char* directory,
                                    const std::vector<std::string>& candidates, char* const* args, char* const* env,
                                    int errorPipe) {
  const auto fail = [errorPipe](int error) { ReportStartErrorAndExit(errorPipe, error); };
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &standard, nullptr);
  if (options.newSession) {
    if (::setsid() < 0) fail(errno);
  } else if (options.newProcessGroup) {
    if (::setpgid(0, 0) != 0) fail(errno);
  }
  if (!options.outputFile.empty()) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0640);
    if (in < 0 || out < 0) fail(errno);
    if (::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(out, STDERR_FILENO) < 0) fail(errno);
  }
  // Only standard input, output and error reach the program (and the error pipe, until the exec).
  if (errorPipe > 3) ::close_range(3, static_cast<unsigned>(errorPipe) - 1, 0);
  ::close_range(static_cast<unsigned>(errorPipe) + 1, ~0U, 0);
  if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setgid(user.gid) != 0 ||
      ::setuid(user.uid) != 0) {
    fail(errno);
  }
  if (::chdir(directory) != 0 && (!options.workingDirectory.empty() || ::chdir("/") != 0)) fail(errno);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  int error = ENOENT;
  for (const std::string& candidate : candidates) {
    ::execve(candidate.c_str(), args, env);
    // As a shell searches: a file that is there but cannot be run is remembered, others skipped.
    if (errno == EACCES || error != EACCES) error = errno;
    if (errno != ENOENT && errno != ENOTDIR && errno != EACCES) break;
  }
  ReportStartErrorAndExit(errorPipe, error);
}

// Starts the program for another user: fork, become the user, exec. The start's error, or 0.
int SpawnAsUser(const std::vector<std::string>& argv, const StartOptions& options, pid_t& pid) {
  const UserAccount& user = *options.runAs;
  // Everything the child needs is made before the fork.
  auto env = Merged(LoginEnvironment(user), options.extraEnv);
  std::string_view searchPath;
  for (const std::string& entry : env)
    if (entry.starts_with("PATH=")) searchPath = std::string_view(entry).substr(5);
  const auto candidates = ProgramCandidates(argv[0], searchPath);
  const std::string directory = options.workingDirectory.empty() ? user.home : options.workingDirectory;
  auto args = argv;
  auto cargs = Pointers(args);
  auto cenv = Pointers(env);

  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return errno;
  // Descriptors 0-2 are the child's own, whatever we have open there.
  for (int& end : pipeEnds) {
    if (end > 2) continue;
    const int moved = ::fcntl(end, F_DUPFD_CLOEXEC, 3);
    ::close(end);
    end = moved;
  }
  if (pipeEnds[0] < 0 || pipeEnds[1] < 0) {
    const int error = errno;
    for (int end : pipeEnds)
      if (end >= 0) ::close(end);
    return error;
  }
  // No signal handler of ours may run in the child before it resets them.
  sigset_t all, previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  pid = ::fork();
  if (pid == 0) {
    ::close(pipeEnds[0]);
    BecomeUserAndExec(user, options, directory.c_str(), candidates, cargs.data(), cenv.data(), pipeEnds[1]);
  }
  const int forkError = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::close(pipeEnds[1]);
  if (pid < 0) {
    ::close(pipeEnds[0]);
    return forkError;
  }
  int childError = 0;
  ssize_t n;
  while ((n = ::read(pipeEnds[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
  }
  ::close(pipeEnds[0]);
  if (n == static_cast<ssize_t>(sizeof childError)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return childError;
  }
  return 0;
}

}  // namespace

StartResult Start(const std::vector<std::string>& argv, const StartOptions& options) {
  StartResult result;
  if (argv.empty() || argv[0].empty()) {
    result.error = ENOENT;
    return result;
  }
  if (options.pipes && (options.wait || options.runAs || !options.outputFile.empty())) {
    result.error = EINVAL;
    return result;
  }
  StdioPipes pipes;
  if (options.pipes) {
    if (const int error = pipes.Open(); error != 0) {
      pipes.CloseAll();
      result.error = error;
      return result;
    }
  }
  pid_t pid = -1;
  const int rc = options.runAs ? SpawnAsUser(argv, options, pid)
                               : SpawnAsUs(argv, options, pid, options.pipes ? &pipes : nullptr);
  if (rc != 0) {
    pipes.CloseAll();
    result.error = rc;
    return result;
  }
  result.started = true;
  result.pid = pid;
  if (options.pipes) {
    pipes.CloseChildEnds();
    int* ours[3] = {&result.stdinFd, &result.stdoutFd, &result.stderrFd};
    for (int stream = 0; stream < 3; ++stream) {
      *ours[stream] = pipes.ParentEnd(stream);
      ::fcntl(*ours[stream], F_SETFL, ::fcntl(*ours[stream], F_GETFL) | O_NONBLOCK);
    }
  }
  if (!options.wait) {
    if (options.reapInBackground) ReapInBackground(pid);
    return result;
  }
  int status = 0;
  if (options.waitLimit || options.cancelWait || options.cancelFd >= 0) {
    const auto deadline = options.waitLimit ? std::chrono::steady_clock::now() + *options.waitLimit
                                            : std::chrono::steady_clock::time_point::max();
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
      const pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) break;
      if (r < 0 && errno != EINTR) return result;
      if (options.cancelWait && options.cancelWait->load()) {
        result.waitCancelled = true;
        ReapInBackground(pid);
        return result;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        result.timedOut = true;
        ReapInBackground(pid);
        return result;
      }
      // The pause between looks at the child doubles as the wait on the cancelling descriptor.
      if (options.cancelFd >= 0) {
        pollfd cancel{options.cancelFd, POLLIN, 0};
        if (::poll(&cancel, 1, static_cast<int>(pause.count())) > 0 && (cancel.revents & POLLIN)) {
          result.waitCancelled = true;
          ReapInBackground(pid);
          return result;
        }
      } else {
        std::this_thread::sleep_for(pause);
      }
      pause = std::min(pause * 2, std::chrono::milliseconds(10));
    }
  } else {
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return result;
    }
  }
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exitCode = WEXITSTATUS(status);
  }
  return result;
}

StartResult StartCommandLine(std::string_view commandLine, const StartOptions& options) {
  return Start(SplitCommandLine(commandLine), options);
}

}  // namespace velmora::process
