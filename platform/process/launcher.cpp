/*
 * Binds the Launcher interface to process::Start and LogonUser, handing out one function-local
 * static instance.
 */
#include "platform/process/launcher.h"

namespace velmora::process {

namespace {

class SystemLauncherImpl final : public Launcher {
 public:
  StartResult Start(const std::vector<std::string>& argv, const StartOptions& options) override {
    return process::Start(argv, options);
  }
  LogonResult Logon(const std::string& user, const std::string& password) override {
    // The policy folder is LogonUser's default, the machine root's PAM folder.
    return LogonUser(user, password);
  }
};

}  // namespace

Launcher& SystemLauncher() {
  static SystemLauncherImpl launcher;
  return launcher;
}

}  // namespace velmora::process
