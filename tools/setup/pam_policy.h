#pragma once
// The service's PAM policy (service "velmora"), which must be in place before a command can run
// as another user: the installation copies the policy shipped with the programs to
// <root>/etc/pam.d/velmora, Debian's /etc/pam.d on a real installation.

#include <string>

namespace velmora::setup {

// Copies `shippedPolicy` to the machine root's PAM folder (mode 0644) unless a policy for the
// service is there already: that one is the administrator's and stays. False with `error` when
// the shipped policy cannot be read or the copy cannot be written.
bool InstallPamPolicy(const std::string& shippedPolicy, std::string& error);

}  // namespace velmora::setup
