/*
 * Copies the shipped PAM policy to the machine root's PAM folder as "velmora", creating the folder
 * with mode 0755 if needed and writing the file atomically with mode 0644.
 */
#include "tools/setup/pam_policy.h"

#include <sys/stat.h>

#include "platform/machine/machine_root.h"
#include "platform/persist/atomic_file.h"

namespace velmora::setup {

bool InstallPamPolicy(const std::string& shippedPolicy, std::string& error) {
  const std::string folder = machine::PamConfigFolder();
  const std::string target = folder + "/velmora";
  struct stat st {};
  // lstat treats any existing entry as the administrator's policy and keeps it, even a dangling
  // symlink.
  if (::lstat(target.c_str(), &st) == 0) return true;
  const auto policy = persist::ReadTextFile(shippedPolicy);
  if (!policy) {
    error = "cannot read the PAM policy " + shippedPolicy;
    return false;
  }
  if (!machine::EnsureFolder(folder, 0755) || !persist::WriteFileAtomic(target, *policy, 0644)) {
    error = "cannot write the PAM policy " + target;
    return false;
  }
  return true;
}

}  // namespace velmora::setup
