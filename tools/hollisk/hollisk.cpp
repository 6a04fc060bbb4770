#include "tools/hollisk/hollisk.h"

#include <strings.h>

#include <algorithm>

#include "platform/arguments/program_arguments.h"

namespace velmora::hollisk {

namespace {

using service::ControlStatus;
using service::ServiceManager;
using service::ServiceState;
using service::ServiceStatus;

constexpr arguments::ProgramUsage kUsage{
    "hollisk", "<service name> [-cstop] [-cstart] [-cautomatic] [-cdelete] [-uuninstall] ...",
    "Stops, starts, sets to automatic start or deletes the named service, and runs the uninstaller\n"
    "registered for it, step by step from left to right."};

bool WordIs(const std::string& word, const char* expected) { return ::strcasecmp(word.c_str(), expected) == 0; }

class Tool {
 public:
  Tool(std::string name, System& system, std::ostream& out, std::ostream& err)
      : name_(std::move(name)), system_(system), out_(out), err_(err) {}

  int exitCode() const { return exitCode_; }

  void Stop(ServiceManager& manager) {
    Begin("Stoping NT Service...");
    manager.LockDatabase();  // held when it could be taken; the stop goes ahead either way
    const ControlStatus opened = manager.OpenService(name_);
    // The stop request's own result does not decide: a service that was not running is stopped.
    const std::string failure =
        opened.ok() ? Await(manager, ServiceState::StopPending, ServiceState::Stopped, manager.StopService(name_))
                    : opened.message();
    manager.UnlockDatabase();
    system_.Sleep(500);
    End(failure);
  }

  void Start(ServiceManager& manager) {
    Begin("Starting NT Service...");
    ControlStatus result = manager.OpenService(name_);
    if (result.ok()) result = manager.StartService(name_);
    if (result.code() == ControlStatus::Code::AlreadyRunning) return End({});
    End(result.ok() ? Await(manager, ServiceState::StartPending, ServiceState::Running, result) : result.message());
  }

  void SetAutomatic(ServiceManager& manager) {
    Begin("Set NT Service Startup Type to Automatic...");
    manager.LockDatabase();
    ControlStatus result = manager.OpenService(name_);
    if (result.ok()) result = manager.ChangeStartType(name_, service::StartType::Automatic);
    manager.UnlockDatabase();
    End(result.ok() ? std::string() : result.message());
  }

  void Delete(ServiceManager& manager) {
    Begin("Delete NT Service...");
    ControlStatus result = manager.OpenService(name_);
    if (result.ok()) result = manager.DeleteService(name_);
    End(result.ok() ? std::string() : result.message());
  }

  void Uninstall() {
    Begin("Run uninstaller...");
    std::string value;
    const registry::Status read = system_.ReadRegistryString(kUninstallKeyPrefix + name_, kUninstallValue, value);
    if (!read.ok()) return End("no uninstaller is registered for " + name_ + " (" + read.message() + ")");
    if (value.size() > kMaxUninstallCommand) {
      return End("the uninstall command of " + name_ + " is longer than " + std::to_string(kMaxUninstallCommand) +
                 " characters");
    }
    const process::StartResult run = system_.RunAndWait(UninstallCommand(value));
    if (!run.started) return End("cannot start the uninstaller: " + run.ErrorText());
    if (!run.exited) return End("the uninstaller did not end normally");
    if (run.exitCode != 0) return End("the uninstaller failed with exit code " + std::to_string(run.exitCode));
    End({});
  }

 private:
  void Begin(const char* message) { out_ << message << std::flush; }

  void End(const std::string& failure) {
    if (failure.empty()) {
      out_ << "OK!\n" << std::flush;
      return;
    }
    out_ << "Error!\n" << std::flush;
    err_ << "hollisk: " << failure << "\n" << std::flush;
    exitCode_ = -1;
  }

  // After a start or stop request: follows the service while it is `pending` and returns why it
  // did not end `wanted` ("" when it did); the request's failure is the likely reason.
  std::string Await(ServiceManager& manager, ServiceState pending, ServiceState wanted, const ControlStatus& request) {
    ServiceStatus status;
    if (const ControlStatus query = manager.QueryStatus(name_, status); !query.ok()) return query.message();
    std::string failure;
    if (!WaitWhile(manager, pending, status, failure)) return failure;
    if (status.state == wanted) return {};
    if (!request.ok()) return request.message();
    return name_ + " is " + service::StateName(status.state) + ", not " + service::StateName(wanted);
  }

  // Waits while the service reports `pending`: sleeps a tenth of its wait hint (1 s to 10 s)
  // between queries and gives up when its check point has not grown for longer than the hint.
  // A service that has left the pending state is done: its check point and hint no longer count.
  bool WaitWhile(ServiceManager& manager, ServiceState pending, ServiceStatus& status, std::string& failure) {
    uint64_t since = system_.TickCount();
    uint32_t checkPoint = status.checkPoint;
    while (status.state == pending) {
      system_.Sleep(std::clamp<uint32_t>(status.waitHintMs / 10, 1000, 10000));
      if (const ControlStatus query = manager.QueryStatus(name_, status); !query.ok()) {
        failure = query.message();
        return false;
      }
      if (status.state != pending) break;
      if (status.checkPoint > checkPoint) {
        checkPoint = status.checkPoint;
        since = system_.TickCount();
      } else if (system_.TickCount() - since > status.waitHintMs) {
        failure = name_ + " made no progress within " + std::to_string(status.waitHintMs) + " ms";
        return false;
      }
    }
    return true;
  }

  std::string name_;
  System& system_;
  std::ostream& out_;
  std::ostream& err_;
  int exitCode_ = 0;
};

}  // namespace

std::string UninstallCommand(const std::string& uninstallString) {
  if (uninstallString.find("IsUninst.exe") == std::string::npos) return uninstallString;
  // The first "-f" that begins an argument: one inside the program's path (a folder named
  // "my-files") is part of the path, not the option.
  size_t option = uninstallString.find("-f");
  while (option != std::string::npos && option > 0 && uninstallString[option - 1] != ' ' &&
         uninstallString[option - 1] != '\t') {
    option = uninstallString.find("-f", option + 1);
  }
  if (option == std::string::npos) return uninstallString;
  return uninstallString.substr(0, option) + "-a " + uninstallString.substr(option);
}

int Run(const std::vector<std::string>& args, System& system, std::ostream& out, std::ostream& err) {
  const std::span<const std::string> given =
      args.empty() ? std::span<const std::string>() : std::span<const std::string>(args).subspan(1);
  if (const auto done = arguments::AnswerHelpOrVersion(kUsage, given, out)) return *done;
  // Steps are written with one dash; a word with two is an option, and only those above exist.
  for (const std::string& arg : given) {
    if (arg.starts_with("--")) return arguments::RefuseArgument(kUsage, arg, err);
  }
  if (args.size() < 2) {
    err << arguments::UsageLine(kUsage) << "\n";
    return -1;
  }
  // The name becomes part of registry paths and file names.
  if (!service::IsValidServiceName(args[1])) {
    err << "hollisk: invalid service name (letters, digits, '.', '_' and '-', at most 64 characters)\n";
    return -1;
  }
  Tool tool(args[1], system, out, err);
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2) continue;
    const std::string word = arg.substr(2);
    if (arg[1] == 'c') {
      ControlStatus why;
      const auto manager = system.OpenServiceManager(why);
      if (!manager) {
        err << "hollisk: " << why.message() << "\n";
        return -1;
      }
      if (WordIs(word, "stop")) {
        tool.Stop(*manager);
      } else if (WordIs(word, "start")) {
        tool.Start(*manager);
      } else if (WordIs(word, "automatic")) {
        tool.SetAutomatic(*manager);
      } else if (WordIs(word, "delete")) {
        tool.Delete(*manager);
      }
    } else if (arg[1] == 'u' && WordIs(word, "uninstall")) {
      tool.Uninstall();
    }
  }
  return tool.exitCode();
}

}  // namespace velmora::hollisk
