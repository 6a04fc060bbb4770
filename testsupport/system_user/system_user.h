#pragma once
// A user of the system made for one test, with a password, a home of its own and one
// supplementary group; removed with its group and home when the object goes. Making users takes
// root: otherwise the object is not available and says why, for the test to skip with.

#include <string>

namespace velmora::testing {

class TestSystemUser {
 public:
  TestSystemUser();
  ~TestSystemUser();
  TestSystemUser(const TestSystemUser&) = delete;
  TestSystemUser& operator=(const TestSystemUser&) = delete;

  bool available() const { return available_; }
  const std::string& whyNot() const { return whyNot_; }

  const std::string& name() const { return name_; }
  const std::string& password() const { return password_; }
  const std::string& extraGroup() const { return group_; }
  const std::string& home() const { return home_; }

 private:
  bool available_ = false;
  std::string whyNot_;
  std::string name_;
  std::string password_ = "Tr4in-of-Thought";
  std::string group_;
  std::string home_;
  bool groupMade_ = false;
  bool userMade_ = false;
};

// Where identity_probe lives in the build tree. The probe writes, to the file its first argument
// names, lines "arg:", "uid:", "gid:", "groups:" (sorted, blank-separated), "pgid-is-pid:",
// "cwd:", "env:" (each variable), "fd:" (each descriptor beyond 2), "stdio:" (where 0, 1 and 2
// lead) and "pid:", then ends.
std::string IdentityProbePath();

}  // namespace velmora::testing
