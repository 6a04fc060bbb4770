/*
 * Controls services on the local machine: a service's configuration comes from the registry, and
 * its running state comes from whichever process holds its pid file. A lock file taken with flock,
 * non-blocking, keeps control programs apart: LockDatabase takes it exclusive, and StartService
 * takes it shared for as long as it spawns the program and waits for it. A start launches the
 * program like a daemon and polls until it holds its pid file, exits, or runs out of time. A stop
 * sends SIGTERM through a pidfd and polls QueryStatus, and deletion of a running service only
 * marks it, so Lookup and QueryStatus can remove the entry later.
 */
#include "platform/service/local_service_manager.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/machine/machine_root.h"
#include "platform/process/process.h"
#include "platform/service/pid_file.h"
#include "platform/service/systemd_unit.h"

namespace velmora::service {

namespace {

using Code = ControlStatus::Code;
using Clock = std::chrono::steady_clock;

// WaitUntil checks its condition this often.
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// Any registry code other than these three becomes SystemError.
ControlStatus FromRegistry(const registry::Status& status) {
  switch (status.code()) {
    case registry::Status::Code::Ok: return {};
    case registry::Status::Code::NotFound: return {Code::NotInstalled, status.message()};
    case registry::Status::Code::InvalidName: return {Code::InvalidName, status.message()};
    default: return {Code::SystemError, status.message()};
  }
}

// Reads errno, so call it right after the call that failed.
ControlStatus SystemError(const std::string& what) {
  return {Code::SystemError, what + ": " + std::strerror(errno)};
}

std::string DatabaseLockPath() { return RunFolder() + "/services.lock"; }

// Takes the database lock file with flock `operation`; returns the descriptor or -1.
int TakeDatabaseLock(int operation, ControlStatus& why) {
  if (!machine::EnsureFolder(RunFolder(), 0755)) {
    why = SystemError("cannot create " + RunFolder());
    return -1;
  }
  const int fd = ::open(DatabaseLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = SystemError("cannot open " + DatabaseLockPath());
    return -1;
  }
  // LOCK_NB makes this fail at once instead of waiting: EWOULDBLOCK becomes DatabaseLocked. So a
  // start fails while another manager holds the exclusive lock, and LockDatabase fails while a
  // start is running.
  if (::flock(fd, operation | LOCK_NB) != 0) {
    why = errno == EWOULDBLOCK ? ControlStatus(Code::DatabaseLocked, "the service database is locked")
                               : SystemError("cannot lock " + DatabaseLockPath());
    ::close(fd);
    return -1;
  }
  return fd;
}

// For example, a program that called exit(3) gives "exited with code 3".
std::string DescribeExit(int status) {
  if (WIFEXITED(status)) return "exited with code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "was ended by signal " + std::to_string(WTERMSIG(status));
  return "ended";
}

// The condition is always checked at least once, so a condition that is already true succeeds even
// with a limit of 0.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

// A service's program starts the way a daemon starts: in a session of its own (no terminal, not
// in our process group), its output in a file, in the folder "/" and with our environment, a
// machine root given relative to our folder made absolute. We wait for it until it has started.
process::StartOptions DaemonStart(const std::string& name) {
  process::StartOptions options;
  options.newSession = true;
  options.outputFile = ServiceOutputPath(name);
  options.workingDirectory = "/";
  // Not reaped in the background yet: WaitForStart calls waitpid itself to see an early exit, and
  // hands the child on only after that.
  options.reapInBackground = false;
  const std::string root = machine::Root();
  char cwd[4096];
  // The variable is added only for a relative root, and only when the current folder can be read.
  if (!root.empty() && root.front() != '/' && ::getcwd(cwd, sizeof cwd))
    options.extraEnv.push_back("VELMORA_ROOT=" + machine::JoinPath(cwd, root));
  return options;
}

// Sends SIGTERM to the service's process. The signal goes through a pidfd taken while the
// process still holds the pid file, so that it cannot reach another process that got the pid of
// a service that has just ended.
ControlStatus SendStopRequest(const std::string& name, int pid) {
  if (pid <= 0) return {Code::SystemError, "the pid file of " + name + " holds no pid"};
  // ESRCH from pidfd_open means no process has that pid.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    if (errno == ESRCH) return {Code::NotRunning, name + " is not running"};
    return SystemError("cannot send the stop request to " + name);
  }
  ControlStatus result;
  // The holder is checked again after the pidfd exists; if it is still `pid`, the pidfd refers to
  // the service's own process, whatever happens to the pid later.
  if (RunningServicePid(name) != pid) {
    result = {Code::NotRunning, name + " is not running"};
  } else if (::syscall(SYS_pidfd_send_signal, pidfd, SIGTERM, nullptr, 0) != 0) {
    result = SystemError("cannot send the stop request to " + name);
  }
  ::close(pidfd);
  return result;
}

}  // namespace

LocalServiceManagerOptions LocalServiceManagerOptions::ForThisMachine() {
  LocalServiceManagerOptions options;
  options.manageUnits = SystemdManagesTheMachine();
  return options;
}

std::string ServiceOutputPath(const std::string& name) { return RunFolder() + "/" + name + ".log"; }

std::unique_ptr<LocalServiceManager> LocalServiceManager::Open(ControlStatus& why,
                                                               LocalServiceManagerOptions options) {
  registry::Hive hive;
  const registry::Status read = registry::ReadHive(registry::HiveId::LocalMachine, hive);
  if (!read.ok()) {
    why = {Code::SystemError, "cannot open the service database: " + read.message()};
    return nullptr;
  }
  why = {};
  return std::unique_ptr<LocalServiceManager>(new LocalServiceManager(std::move(options)));
}

LocalServiceManager::~LocalServiceManager() { UnlockDatabase(); }

ControlStatus LocalServiceManager::LockDatabase() {
  // Calling it again while the lock is held succeeds without reopening the file.
  if (databaseLock_ >= 0) return {};
  ControlStatus why;
  // On failure the member is set back to -1 and `why` carries the reason.
  databaseLock_ = TakeDatabaseLock(LOCK_EX, why);
  return why;
}

void LocalServiceManager::UnlockDatabase() {
  if (databaseLock_ < 0) return;
  ::close(databaseLock_);
  databaseLock_ = -1;
}

ControlStatus LocalServiceManager::Lookup(const std::string& name, ServiceConfig& config) {
  // The removal of a marked entry runs before the read, so the configuration read reflects it.
  RemoveIfMarkedForDeletion(name);
  return FromRegistry(ReadServiceConfig(name, config));
}

ControlStatus LocalServiceManager::OpenService(const std::string& name) {
  ServiceConfig config;
  return Lookup(name, config);
}

ControlStatus LocalServiceManager::StartService(const std::string& name) {
  ServiceConfig config;
  if (ControlStatus s = Lookup(name, config); !s.ok()) return s;
  if (config.markedForDeletion) return {Code::MarkedForDeletion, name + " is marked for deletion"};
  // A held pid file means a process is running, so no second instance is spawned.
  if (RunningServicePid(name)) return {Code::AlreadyRunning, name + " is already running"};
  const auto argv = process::SplitCommandLine(config.imagePath);
  // A command line that is empty or names a relative program is refused.
  if (argv.empty() || argv[0].front() != '/') {
    return {Code::BadImagePath, "the image path of " + name + " does not name a program by its absolute path"};
  }
  // No start while another control program holds the database locked.
  ControlStatus why;
  // The shared lock is held from the spawn until WaitForStart returns, and then closed.
  const int sharedLock = TakeDatabaseLock(LOCK_SH, why);
  if (sharedLock < 0) return why;
  const process::StartResult launch = process::Start(argv, DaemonStart(name));
  ControlStatus result = launch.started
                             ? WaitForStart(name, launch.pid)
                             : ControlStatus(Code::StartFailed, "cannot start " + argv[0] + ": " + launch.ErrorText());
  ::close(sharedLock);
  return result;
}

// The program counts as started once it holds its pid file; until then it may still exit (a
// second instance, a bad machine root) or never get there (not a service at all).
ControlStatus LocalServiceManager::WaitForStart(const std::string& name, int pid) {
  int status = 0;
  bool exited = false;
  const bool settled = WaitUntil(
      [&] {
        // Success as soon as the pid file is held; otherwise a non-blocking waitpid checks whether
        // the child has already exited.
        if (RunningServicePid(name)) return true;
        exited = ::waitpid(pid, &status, WNOHANG) == pid;
        return exited;
      },
      options_.startTimeout);
  if (!settled) {
    ::kill(-pid, SIGKILL);  // the program leads a session and process group of its own
    ::waitpid(pid, &status, 0);
    return {Code::Timeout, name + " did not report within " + std::to_string(options_.startTimeout.count()) +
                               " ms and was ended; its output is in " + ServiceOutputPath(name)};
  }
  if (exited) {
    return {Code::StartFailed,
            name + " " + DescribeExit(status) + " before it started; its output is in " + ServiceOutputPath(name)};
  }
  // The child is handed to background reaping only here, once the start has succeeded.
  process::ReapInBackground(pid);
  return {};
}

ControlStatus LocalServiceManager::StopService(const std::string& name) {
  ServiceConfig config;
  if (ControlStatus s = Lookup(name, config); !s.ok()) return s;
  ServiceStatus status;
  if (ControlStatus s = QueryStatus(name, status); !s.ok()) return s;
  switch (status.state) {
    case ServiceState::Stopped: return {Code::NotRunning, name + " is not running"};
    // A stop already under way counts as success.
    case ServiceState::StopPending: return {};
    case ServiceState::StartPending: return {Code::CannotAcceptControl, name + " is still starting"};
    case ServiceState::Running: break;
  }
  if (ControlStatus s = SendStopRequest(name, status.pid); !s.ok()) return s;
  // A failed status query counts as "not stopped yet", and the polling goes on until the limit.
  const bool taken = WaitUntil(
      [&] { return QueryStatus(name, status).ok() && status.state != ServiceState::Running; },
      options_.controlTimeout);
  if (!taken) {
    return {Code::Timeout, name + " did not take the stop request within " +
                               std::to_string(options_.controlTimeout.count()) + " ms"};
  }
  return {};
}

ControlStatus LocalServiceManager::QueryStatus(const std::string& name, ServiceStatus& out) {
  if (!IsValidServiceName(name)) return {Code::InvalidName, "invalid service name"};
  const auto holder = RunningServicePid(name);
  // With no holder of the pid file, the service is reported as the default status, and a service
  // marked for deletion is removed.
  if (!holder) {
    RemoveIfMarkedForDeletion(name);
    out = ServiceStatus{};
    return {};
  }
  const auto reported = ReadServiceStatus(name);
  // A status left from an earlier run, or none yet: the new process has only just begun.
  if (!reported || reported->state == ServiceState::Stopped || (*holder > 0 && reported->pid != *holder)) {
    out = ServiceStatus{ServiceState::StartPending, 0, kStartWaitHintMs, *holder};
  } else {
    out = *reported;
  }
  return {};
}

ControlStatus LocalServiceManager::ChangeStartType(const std::string& name, StartType type) {
  ServiceConfig config;
  if (ControlStatus s = Lookup(name, config); !s.ok()) return s;
  if (config.markedForDeletion) return {Code::MarkedForDeletion, name + " is marked for deletion"};
  // The unit is changed first; when systemctl fails, the registry keeps the old start type.
  if (options_.manageUnits) {
    if (ControlStatus s = SetUnitEnabled(options_.systemctl, UnitName(name), type == StartType::Automatic); !s.ok())
      return s;
  }
  return FromRegistry(SetServiceStartType(name, type));
}

ControlStatus LocalServiceManager::DeleteService(const std::string& name) {
  ServiceConfig config;
  if (ControlStatus s = Lookup(name, config); !s.ok()) return s;
  // Only the unit of an Automatic service is disabled.
  if (options_.manageUnits && config.startType == StartType::Automatic) {
    if (ControlStatus s = SetUnitEnabled(options_.systemctl, UnitName(name), false); !s.ok()) return s;
  }
  // A running service is only marked for deletion; Lookup or QueryStatus removes it once no
  // process holds its pid file.
  if (RunningServicePid(name)) return FromRegistry(MarkServiceForDeletion(name));
  return FromRegistry(DeleteServiceEntry(name));
}

}  // namespace velmora::service
