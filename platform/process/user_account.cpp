/*
 * Looks users up through the reentrant user and group calls, growing each buffer until the answer
 * fits, and builds the fixed login environment for programs started as a user.
 */
#include "platform/process/user_account.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace velmora::process {

namespace {

constexpr int kMaxGroups = 65536;

}  // namespace

std::optional<UserAccount> FindUserAccount(const std::string& name) {
  if (name.empty()) return std::nullopt;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwnam_r gives ERANGE when the buffer is too small, so it is doubled from the sysconf size
  // (or 16384) until the entry fits; an absent user or any other failure leaves found null.
  while (::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (!found) return std::nullopt;
  UserAccount user{found->pw_name, found->pw_uid, found->pw_gid, {}, found->pw_dir ? found->pw_dir : "",
                   found->pw_shell ? found->pw_shell : ""};
  int count = 16;
  for (;;) {
    user.groups.resize(static_cast<size_t>(count));
    const int wanted = count;
    // getgrouplist returns -1 when the vector is too short, setting count to the size needed where
    // it can; the loop retries with more room and gives up with nullopt beyond kMaxGroups.
    if (::getgrouplist(user.name.c_str(), user.gid, user.groups.data(), &count) >= 0) {
      user.groups.resize(static_cast<size_t>(count));
      break;
    }
    if (count <= wanted) count = wanted * 2;  // some lookups do not say how many they need
    if (count > kMaxGroups) return std::nullopt;
  }
  return user;
}

std::vector<std::string> LoginEnvironment(const UserAccount& user) {
  const char* path = user.uid == 0 ? "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
                                   : "/usr/local/bin:/usr/bin:/bin";
  return {"HOME=" + user.home, "USER=" + user.name, "LOGNAME=" + user.name,
          "SHELL=" + (user.shell.empty() ? std::string("/bin/sh") : user.shell), std::string("PATH=") + path};
}

}  // namespace velmora::process
