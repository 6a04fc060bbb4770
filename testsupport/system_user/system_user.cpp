/*
 * Creates a throwaway account with groupadd, useradd and chpasswd, stopping at the first failing
 * step and keeping its reason in whyNot_. groupMade_ and userMade_ record which steps worked. The
 * destructor deletes only those, the user and its home before the group.
 */
#include "testsupport/system_user/system_user.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "testsupport/build_paths.h"
#include "testsupport/child_process.h"

namespace velmora::testing {

namespace {

// why is written only on failure, with the command's error output.
bool Run(const std::vector<std::string>& argv, std::string& why) {
  const auto result = RunCommand(argv);
  if (result.exitCode == 0) return true;
  why = argv[0] + " failed: " + result.err;
  return false;
}

}  // namespace

TestSystemUser::TestSystemUser() {
  if (::geteuid() != 0) {
    whyNot_ = "making a user of the system takes root";
    return;
  }
  // The process id plus a per-process counter keeps names apart across parallel test processes and
  // within one process, e.g. vmu1234x0 then vmu1234x1.
  static std::atomic<int> counter{0};
  const std::string tag = std::to_string(::getpid()) + "x" + std::to_string(counter++);
  name_ = "vmu" + tag;
  group_ = "vmg" + tag;
  home_ = "/tmp/velmora-home-" + tag;
  groupMade_ = Run({"/usr/sbin/groupadd", group_}, whyNot_);
  if (!groupMade_) return;
  // -G makes the new group a supplementary one, and -m creates the home at home_.
  userMade_ = Run({"/usr/sbin/useradd", "-m", "-d", home_, "-s", "/bin/sh", "-G", group_, name_}, whyNot_);
  if (!userMade_) return;
  FILE* chpasswd = ::popen("/usr/sbin/chpasswd", "w");
  if (!chpasswd) {
    whyNot_ = "cannot run chpasswd";
    return;
  }
  std::fprintf(chpasswd, "%s:%s\n", name_.c_str(), password_.c_str());
  if (::pclose(chpasswd) != 0) {
    whyNot_ = "chpasswd failed";
    return;
  }
  available_ = true;
}

TestSystemUser::~TestSystemUser() {
  std::string ignored;
  if (userMade_) Run({"/usr/sbin/userdel", "-r", name_}, ignored);
  if (groupMade_) Run({"/usr/sbin/groupdel", group_}, ignored);
}

std::string IdentityProbePath() { return BuildDir() + "/tests/identity_probe"; }

}  // namespace velmora::testing
