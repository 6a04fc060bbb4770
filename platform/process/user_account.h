#pragma once
// A user of the system's user database, as a program started for that user needs it: its ids,
// every group it belongs to, its home and its shell.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace velmora::process {

struct UserAccount {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // every group of the user, its primary group included
  std::string home;
  std::string shell;
};

// The user of that name with its groups; nullopt when there is none.
std::optional<UserAccount> FindUserAccount(const std::string& name);

// The clean environment of a program started for `user`: HOME, USER, LOGNAME, SHELL and PATH
// (the system's default search path for that kind of user).
std::vector<std::string> LoginEnvironment(const UserAccount& user);

}  // namespace velmora::process
