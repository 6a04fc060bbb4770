#include "platform/service/service_host.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/signalfd.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/machine/machine_root.h"

namespace velmora::service {

namespace {

sigset_t ControlSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2}) sigaddset(&set, s);
  return set;
}

// Holds the pid file locked for the life of the process; a second instance finds it locked.
class PidFile {
 public:
  ~PidFile() {
    if (fd_ >= 0) {
      ::unlink(path_.c_str());
      ::close(fd_);
    }
  }
  // Returns 0 on success, the pid of the running instance when one holds the lock, -1 on error.
  int Acquire(const std::string& path) {
    path_ = path;
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return -1;
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      char text[32] = {};
      [[maybe_unused]] const ssize_t n = ::pread(fd_, text, sizeof text - 1, 0);
      ::close(fd_);
      fd_ = -1;
      const int other = std::atoi(text);
      return other > 0 ? other : -1;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, pid.data(), pid.size(), 0) < 0) return -1;
    return 0;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace

void WriteEventLog(const std::string& serviceName, const char* text, bool error) {
  ::openlog(serviceName.c_str(), LOG_PID, LOG_DAEMON);
  ::syslog(error ? LOG_ERR : LOG_INFO, "%s", text);
  ::closelog();
  if (::isatty(STDERR_FILENO)) std::fprintf(stderr, "%s: %s\n", serviceName.c_str(), text);
}

bool ServiceHost::BlockControlSignals() {
  const sigset_t set = ControlSignals();
  return ::pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

void ServiceHost::Report(ServiceState state, uint32_t waitHintMs) {
  if (status_.state != state) status_.checkPoint = 0;
  status_.state = state;
  status_.waitHintMs = waitHintMs;
  status_.pid = ::getpid();
  WriteServiceStatus(name_, status_);
}

void ServiceHost::ReportProgress(uint32_t waitHintMs) {
  ++status_.checkPoint;
  if (waitHintMs) status_.waitHintMs = waitHintMs;
  WriteServiceStatus(name_, status_);
}

int ServiceHost::Run(EventLoop& loop, const Handlers& handlers) {
  if (!IsValidServiceName(name_)) {
    std::fprintf(stderr, "invalid service name\n");
    return 1;
  }
  if (!machine::EnsureFolder(RunFolder(), 0755)) {
    std::fprintf(stderr, "%s: cannot create %s\n", name_.c_str(), RunFolder().c_str());
    return 1;
  }
  PidFile pidFile;
  const int other = pidFile.Acquire(PidFilePath(name_));
  if (other != 0) {
    if (other > 0) {
      std::fprintf(stderr, "%s is already running (pid %d)\n", name_.c_str(), other);
    } else {
      std::fprintf(stderr, "%s: cannot take %s: %s\n", name_.c_str(), PidFilePath(name_).c_str(),
                   std::strerror(errno));
    }
    return 1;
  }

  // The control handler: the control signals arrive on the service thread through a signalfd.
  const sigset_t set = ControlSignals();
  const int signals = BlockControlSignals() ? ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK) : -1;
  if (signals < 0 || !loop.IsValid()) {
    WriteEventLog(name_, kEventHandlerNotInstalled, true);
    if (signals >= 0) ::close(signals);
    return 1;
  }
  bool stopping = false;
  loop.AddReadHandler(signals, [&] {
    signalfd_siginfo info{};
    while (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      if (info.ssi_signo == SIGTERM || info.ssi_signo == SIGINT) {
        if (stopping) continue;
        stopping = true;
        Report(ServiceState::StopPending, 15000);
        if (handlers.stop) handlers.stop();
        loop.Quit();
      } else {
        WriteEventLog(name_, kEventBadRequest);
      }
    }
  });

  Report(ServiceState::StartPending, 10000);
  const com::HRESULT started = handlers.start ? handlers.start(loop) : com::S_OK;
  int exitCode = 0;
  if (com::FAILED(started)) {
    std::fprintf(stderr, "%s: start failed (0x%08X)\n", name_.c_str(), static_cast<unsigned>(started));
    exitCode = 1;
  } else {
    Report(ServiceState::Running, 0);
    WriteEventLog(name_, kEventServiceStarted);
    if (!loop.Run()) exitCode = 1;
  }
  Report(ServiceState::Stopped, 0);
  WriteEventLog(name_, kEventServiceStopped);
  ::close(signals);
  return exitCode;
}

}  // namespace velmora::service
