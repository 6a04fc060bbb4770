/*
 * Starts a program with posix_spawn. The file actions open /dev/null as input and the output file
 * as standard output, duplicate that output onto standard error, close every higher descriptor and
 * change to "/"; the attributes start a new session, clear the signal mask and reset every signal
 * to its default. The environment is the caller's, with a relative VELMORA_ROOT rewritten as an
 * absolute path. The result holds either the child's pid or the error number.
 */
#include "platform/service/detached_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>

#include "platform/machine/machine_root.h"

extern char** environ;

namespace velmora::service {

namespace {

// The program starts in "/", so a machine root given relative to our folder must be made absolute.
std::vector<std::string> ServiceEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  const std::string root = machine::Root();
  // Only an existing VELMORA_ROOT entry is rewritten; when the environment has none, none is
  // added.
  if (root.empty() || root.front() == '/') return env;
  char cwd[4096];
  // When getcwd fails, for example on a folder path longer than the buffer, the environment is
  // passed unchanged.
  if (!::getcwd(cwd, sizeof cwd)) return env;
  for (auto& entry : env) {
    if (entry.starts_with("VELMORA_ROOT=")) entry = "VELMORA_ROOT=" + machine::JoinPath(cwd, root);
  }
  return env;
}

// The pointers point into `strings`, so the strings must outlive the spawn; the trailing null ends
// the argv and envp lists.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

LaunchResult LaunchDetached(const std::vector<std::string>& argv, const std::string& outputFile) {
  LaunchResult result;
  // An empty argv is reported as ENOENT without spawning anything.
  if (argv.empty() || argv[0].empty()) {
    result.error = ENOENT;
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0640);
  // File actions run in order, so this duplicate takes place after the open above and sends
  // standard error to the same file.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  posix_spawn_file_actions_addchdir_np(&actions, "/");
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // Copied because Pointers needs writable strings, and argv is const.
  auto args = argv;
  auto env = ServiceEnvironment();
  auto cargs = Pointers(args);
  auto cenv = Pointers(env);
  pid_t pid = -1;
  // posix_spawn returns an error number instead of setting errno, and pid is meaningful only when
  // rc is 0.
  const int rc = ::posix_spawn(&pid, cargs[0], &actions, &attributes, cargs.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) {
    result.error = rc;
  } else {
    result.pid = pid;
  }
  return result;
}

}  // namespace velmora::service
