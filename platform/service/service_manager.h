#pragma once
// The service control manager: what a control tool asks of the services of this machine. The
// interface lets a tool's step logic run against a fake; LocalServiceManager is the real one.

#include <string>

#include "platform/service/service_database.h"
#include "platform/service/service_status.h"

namespace velmora::service {

class ControlStatus {
 public:
  enum class Code {
    Ok,
    InvalidName,
    NotInstalled,
    MarkedForDeletion,
    AlreadyRunning,
    NotRunning,
    CannotAcceptControl,  // the service is starting and cannot take a stop request yet
    DatabaseLocked,
    BadImagePath,
    StartFailed,
    Timeout,
    SystemError,
  };
  ControlStatus() = default;
  ControlStatus(Code code, std::string message) : code_(code), message_(std::move(message)) {}
  bool ok() const { return code_ == Code::Ok; }
  Code code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  Code code_ = Code::Ok;
  std::string message_;
};

class ServiceManager {
 public:
  virtual ~ServiceManager() = default;

  // Locks the service database: until UnlockDatabase (or the manager's end) no service starts.
  virtual ControlStatus LockDatabase() = 0;
  virtual void UnlockDatabase() = 0;

  // Checks that the service is installed (and not already gone after a deletion).
  virtual ControlStatus OpenService(const std::string& name) = 0;
  // Starts the service's program and returns once the program has taken its pid file, so that
  // the status then says start-pending or running.
  virtual ControlStatus StartService(const std::string& name) = 0;
  // Sends the stop request and returns once the service has taken it (stop-pending or stopped).
  virtual ControlStatus StopService(const std::string& name) = 0;
  virtual ControlStatus QueryStatus(const std::string& name, ServiceStatus& out) = 0;
  virtual ControlStatus ChangeStartType(const std::string& name, StartType type) = 0;
  // Removes the service; one that runs is marked and removed once it has stopped.
  virtual ControlStatus DeleteService(const std::string& name) = 0;
};

}  // namespace velmora::service
