#include "platform/process/process.h"

#include <fcntl.h>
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

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& x : extra) replaced |= x.substr(0, x.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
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

StartResult Start(const std::vector<std::string>& argv, const StartOptions& options) {
  StartResult result;
  if (argv.empty() || argv[0].empty()) {
    result.error = ENOENT;
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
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
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, cargs[0], &actions, &attributes, cargs.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    result.error = rc;
    return result;
  }
  result.started = true;
  result.pid = pid;
  if (!options.wait) {
    if (options.reapInBackground) ReapInBackground(pid);
    return result;
  }
  int status = 0;
  if (options.waitLimit || options.cancelWait) {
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
      std::this_thread::sleep_for(pause);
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
