#pragma once
// Logs a user on before a program runs as that user: PAM checks the password and the account
// under the service name "velmora", with the policy file that the installation puts into the
// machine root's etc/pam.d (Debian's /etc/pam.d on a real installation). The password is handed
// to PAM only; it is never kept or shown.

#include <optional>
#include <string>

#include "platform/machine/machine_root.h"
#include "platform/process/user_account.h"

namespace velmora::process {

inline constexpr const char* kPamServiceName = "velmora";

struct LogonResult {
  std::optional<UserAccount> user;  // set when the logon succeeded
  std::string error;                // why it failed (never the password)
};

// Authenticates `user` with `password` and checks the account, with the policy `kPamServiceName`
// of `configFolder`; then looks the user up with its groups.
LogonResult LogonUser(const std::string& user, const std::string& password,
                      const std::string& configFolder = machine::PamConfigFolder());

}  // namespace velmora::process
