#pragma once
// Starting programs and logging users on, behind one small interface, so that the code that
// decides what to start can be tested with a fake that records instead of starting.

#include <string>
#include <vector>

#include "platform/process/pam_logon.h"
#include "platform/process/process.h"

namespace velmora::process {

class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual StartResult Start(const std::vector<std::string>& argv, const StartOptions& options) = 0;
  virtual LogonResult Logon(const std::string& user, const std::string& password) = 0;
};

// The real one: process::Start and LogonUser with the machine root's PAM policy.
Launcher& SystemLauncher();

}  // namespace velmora::process
