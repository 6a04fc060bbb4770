#pragma once
// Runs a program as the service in the foreground. The stop request is SIGTERM or SIGINT; the
// other control signals (SIGHUP, SIGUSR1, SIGUSR2) are requests the service does not handle.
// The host keeps a locked pid file so that one instance runs per machine root, reports its
// state for the service-control layer, and writes the service's event-log texts to syslog.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/com/hresult.h"
#include "platform/service/event_loop.h"
#include "platform/service/service_status.h"

namespace velmora::service {

// The four event-log texts of the service's control code.
inline constexpr const char* kEventServiceStarted = "Service started";
inline constexpr const char* kEventServiceStopped = "Service stopped";
inline constexpr const char* kEventBadRequest = "Bad service request";
inline constexpr const char* kEventHandlerNotInstalled = "Handler not installed";

void WriteEventLog(const std::string& serviceName, const char* text, bool error = false);

class ServiceHost {
 public:
  struct Handlers {
    // Runs on the service thread before the loop; a failure ends the start.
    std::function<com::HRESULT(EventLoop&)> start;
    // The stop request, run on the service thread; the loop ends after it returns.
    std::function<void()> stop;
  };

  explicit ServiceHost(std::string name) : name_(std::move(name)) {}

  // Blocks the control signals in the calling thread, so that every thread started afterwards
  // inherits the mask and only the service thread receives them. Call first thing in main.
  static bool BlockControlSignals();

  // Runs the service until it is stopped. Returns the process exit code.
  int Run(EventLoop& loop, const Handlers& handlers);

 private:
  void Report(ServiceState state, uint32_t waitHintMs);

  std::string name_;
  ServiceStatus status_;
};

}  // namespace velmora::service
