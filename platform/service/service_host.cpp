/*
 * Runs one service instance from start to stop. Run checks the name and takes the pid file, which
 * refuses a second instance. It turns the control signals into a readable signalfd on the event
 * loop, reports start-pending, calls the start handler and, on success, reports running and runs
 * the loop until a stop signal quits it. Report writes each state change to the status file.
 */
#include "platform/service/service_host.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/machine/machine_root.h"
#include "platform/service/pid_file.h"
#include "platform/service/service_database.h"

namespace velmora::service {

namespace {

sigset_t ControlSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2}) sigaddset(&set, s);
  return set;
}

}  // namespace

// syslog is opened and closed around each message so that the given service name is the ident. The
// copy to stderr appears only when stderr is a terminal.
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
  // The check point goes back to 0 whenever the state changes; reporting the same state again
  // keeps it.
  if (status_.state != state) status_.checkPoint = 0;
  status_.state = state;
  status_.waitHintMs = waitHintMs;
  status_.pid = ::getpid();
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
  // A positive value is the pid of the running instance. -1 with errno EAGAIN means the file is
  // held but the pid has not been written yet.
  if (other != 0) {
    if (other > 0) {
      std::fprintf(stderr, "%s is already running (pid %d)\n", name_.c_str(), other);
    } else if (errno == EAGAIN) {
      std::fprintf(stderr, "%s is already running\n", name_.c_str());
    } else {
      std::fprintf(stderr, "%s: cannot take %s: %s\n", name_.c_str(), PidFilePath(name_).c_str(),
                   std::strerror(errno));
    }
    return 1;
  }

  // The control handler: the control signals arrive on the service thread through a signalfd.
  const sigset_t set = ControlSignals();
  // The signals must be blocked before signalfd can deliver them; otherwise they would still take
  // their default action.
  const int signals = BlockControlSignals() ? ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK) : -1;
  if (signals < 0 || !loop.IsValid()) {
    WriteEventLog(name_, kEventHandlerNotInstalled, true);
    if (signals >= 0) ::close(signals);
    return 1;
  }
  bool stopping = false;
  loop.AddReadHandler(signals, [&] {
    signalfd_siginfo info{};
    // Each wakeup drains every queued signal; the descriptor is non-blocking, so the read fails
    // and the loop ends once the queue is empty.
    while (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      if (info.ssi_signo == SIGTERM || info.ssi_signo == SIGINT) {
        // A further SIGTERM or SIGINT while stopping is ignored, so the stop handler runs at most
        // once.
        if (stopping) continue;
        stopping = true;
        Report(ServiceState::StopPending, kStopWaitHintMs);
        if (handlers.stop) handlers.stop();
        loop.Quit();
      } else {
        WriteEventLog(name_, kEventBadRequest);
      }
    }
  });

  Report(ServiceState::StartPending, kStartWaitHintMs);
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
  // The pid file goes first: once the status says stopped, a new instance can take it at once.
  pidFile.Release();
  Report(ServiceState::Stopped, 0);
  // A service deleted while it ran leaves the service database now.
  RemoveIfMarkedForDeletion(name_);
  WriteEventLog(name_, kEventServiceStopped);
  ::close(signals);
  return exitCode;
}

}  // namespace velmora::service
