#pragma once
// What a running service tells the service-control layer about itself: its state, a check
// point that grows while a start or stop makes progress, and a hint of how long the current
// step may take. Kept in <root>/run/<name>.status beside the pid file.

#include <cstdint>
#include <optional>
#include <string>

namespace velmora::service {

enum class ServiceState : uint32_t {
  Stopped = 1,
  StartPending = 2,
  StopPending = 3,
  Running = 4,
};

// How long a service may take to start, and to stop, before it reports progress.
inline constexpr uint32_t kStartWaitHintMs = 10000;
inline constexpr uint32_t kStopWaitHintMs = 15000;

struct ServiceStatus {
  ServiceState state = ServiceState::Stopped;
  uint32_t checkPoint = 0;
  uint32_t waitHintMs = 0;
  int pid = 0;
  bool operator==(const ServiceStatus&) const = default;
};

// A service name is used in file names and registry paths: letters, digits, '.', '_' and '-',
// 1 to 64 characters, not starting with '.'.
bool IsValidServiceName(const std::string& name);

std::string RunFolder();
std::string PidFilePath(const std::string& name);
std::string StatusFilePath(const std::string& name);

bool WriteServiceStatus(const std::string& name, const ServiceStatus& status);
std::optional<ServiceStatus> ReadServiceStatus(const std::string& name);

const char* StateName(ServiceState state);

}  // namespace velmora::service
