#pragma once
// The service control manager of this machine, over the service database in the registry and
// the pid and status files that a running service keeps.
//
// Start spawns the service's program detached, in a session of its own with its output going to
// <root>/run/velmora/<name>.log, and waits until the program has taken its pid file. Stop sends
// SIGTERM and waits until the service says it is stopping. A service counts as running exactly
// while a process holds its pid file; its own status file says how far a start or stop has got.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/service/service_manager.h"

namespace velmora::service {

struct LocalServiceManagerOptions {
  // A started program must take its pid file within this, or it is killed and the start fails.
  std::chrono::milliseconds startTimeout{30000};
  // A running service must take the stop request within this.
  std::chrono::milliseconds controlTimeout{30000};
  // Enable (disable) the service's systemd unit along with automatic (demand) start, and disable
  // it when the service is deleted.
  bool manageUnits = false;
  std::vector<std::string> systemctl{"systemctl"};

  // Units are managed when the machine root is "/" and systemd is the init system.
  static LocalServiceManagerOptions ForThisMachine();
};

// Where the standard output and error of a service started by the manager go.
std::string ServiceOutputPath(const std::string& name);

class LocalServiceManager final : public ServiceManager {
 public:
  // Opens the service database; nullptr with `why` when the registry cannot be read.
  static std::unique_ptr<LocalServiceManager> Open(
      ControlStatus& why, LocalServiceManagerOptions options = LocalServiceManagerOptions::ForThisMachine());
  ~LocalServiceManager() override;

  ControlStatus LockDatabase() override;
  void UnlockDatabase() override;
  ControlStatus OpenService(const std::string& name) override;
  ControlStatus StartService(const std::string& name) override;
  ControlStatus StopService(const std::string& name) override;
  ControlStatus QueryStatus(const std::string& name, ServiceStatus& out) override;
  ControlStatus ChangeStartType(const std::string& name, StartType type) override;
  ControlStatus DeleteService(const std::string& name) override;

 private:
  explicit LocalServiceManager(LocalServiceManagerOptions options) : options_(std::move(options)) {}
  // The entry of an installed service; a deleted service that has stopped is removed first.
  ControlStatus Lookup(const std::string& name, ServiceConfig& config);
  ControlStatus WaitForStart(const std::string& name, int pid);

  LocalServiceManagerOptions options_;
  int databaseLock_ = -1;
};

}  // namespace velmora::service
