/*
 * Service names, run-folder paths and the text form of the status file. WriteServiceStatus writes
 * key=value lines through WriteFileAtomic. ReadServiceStatus parses them back and returns nullopt
 * when a field is missing or the state name is unknown.
 */
#include "platform/service/service_status.h"

#include <cstdio>
#include <cstring>

#include "platform/machine/machine_root.h"
#include "platform/persist/atomic_file.h"

namespace velmora::service {

bool IsValidServiceName(const std::string& name) {
  // For example "velmora-1.x" passes, while "", ".hidden" and "a/b" fail, so a name cannot reach
  // outside the run folder or the services key.
  if (name.empty() || name.size() > 64 || name.front() == '.') return false;
  for (unsigned char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    if (!plain) return false;
  }
  return true;
}

std::string RunFolder() { return machine::Root() + "/run/velmora"; }
std::string PidFilePath(const std::string& name) { return RunFolder() + "/" + name + ".pid"; }
std::string StatusFilePath(const std::string& name) { return RunFolder() + "/" + name + ".status"; }

const char* StateName(ServiceState state) {
  switch (state) {
    case ServiceState::Stopped: return "stopped";
    case ServiceState::StartPending: return "start-pending";
    case ServiceState::StopPending: return "stop-pending";
    case ServiceState::Running: return "running";
  }
  // Reached only for a value outside the enum.
  return "unknown";
}

bool WriteServiceStatus(const std::string& name, const ServiceStatus& status) {
  if (!IsValidServiceName(name) || !machine::EnsureFolder(RunFolder(), 0755)) return false;
  char text[160];
  // The buffer holds the longest state name plus three 32-bit numbers with room to spare.
  std::snprintf(text, sizeof text, "state=%s\ncheckpoint=%u\nwaithint=%u\npid=%d\n",
                StateName(status.state), status.checkPoint, status.waitHintMs, status.pid);
  return persist::WriteFileAtomic(StatusFilePath(name), std::string(text), 0644);
}

std::optional<ServiceStatus> ReadServiceStatus(const std::string& name) {
  if (!IsValidServiceName(name)) return std::nullopt;
  const auto text = persist::ReadTextFile(StatusFilePath(name));
  if (!text) return std::nullopt;
  ServiceStatus status;
  char state[32] = {};
  // Spaces in the format also match the newlines between the lines. %31s leaves room for the
  // terminator in state[32].
  if (std::sscanf(text->c_str(), "state=%31s checkpoint=%u waithint=%u pid=%d", state,
                  &status.checkPoint, &status.waitHintMs, &status.pid) != 4)
    return std::nullopt;
  for (auto s : {ServiceState::Stopped, ServiceState::StartPending, ServiceState::StopPending,
                 ServiceState::Running}) {
    if (std::strcmp(state, StateName(s)) == 0) {
      status.state = s;
      return status;
    }
  }
  return std::nullopt;
}

}  // namespace velmora::service
