#pragma once
// hollisk: controls one service and runs the uninstaller registered for it.
//
//   hollisk <name> [-cstop] [-cstart] [-cautomatic] [-cdelete] [-uuninstall] ...
//
// The steps run in order from left to right. A step's first character is not examined, its
// second selects the family ('c' service control, 'u' uninstall) and the rest is the step's word,
// compared without regard to case; other words and other families are ignored. Every step writes
// its message, then "OK!" when it worked or "Error!" when it did not, the reason going to
// standard error. The exit code is -1 when there is no (valid) name, when the service control
// manager cannot be opened (the remaining steps are not run) or when a step failed; 0 otherwise.
// --help and --version are answered before anything else (status 0), and an option written with
// two dashes that is neither is refused with the usage line (status 2).

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/service/service_manager.h"

namespace velmora::hollisk {

// Everything the tool asks of the machine, so that its step sequence runs against a fake.
class System {
 public:
  virtual ~System() = default;
  virtual std::unique_ptr<service::ServiceManager> OpenServiceManager(service::ControlStatus& why) = 0;
  virtual void Sleep(uint32_t ms) = 0;
  // Milliseconds of a steady clock.
  virtual uint64_t TickCount() = 0;
  // A string value of a LocalMachine registry key.
  virtual registry::Status ReadRegistryString(const std::string& keyPath, const std::string& valueName,
                                              std::string& out) = 0;
  // Starts a command line without a shell, in a process group of its own, and waits for its end.
  virtual process::StartResult RunAndWait(const std::string& commandLine) = 0;
};

// Where an uninstaller is registered: this key followed by the name, value "UninstallString".
inline constexpr const char* kUninstallKeyPrefix = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
inline constexpr const char* kUninstallValue = "UninstallString";
// The longest uninstall command the tool takes.
inline constexpr size_t kMaxUninstallCommand = 255;

// The command line that runs a registered uninstaller: an IsUninst.exe command with a "-f"
// option gets "-a " before its first "-f"; any other command is run as registered.
std::string UninstallCommand(const std::string& uninstallString);

// Runs the tool: args[0] is the program, args[1] the name, the later ones the steps.
int Run(const std::vector<std::string>& args, System& system, std::ostream& out, std::ostream& err);

}  // namespace velmora::hollisk
