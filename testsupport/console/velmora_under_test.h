#pragma once
// The velmora program run for console tests under a temporary machine root, with its console
// port, password and client filter set before it starts.

#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/child_process.h"
#include "testsupport/temp_root.h"

namespace velmora::testing {

class VelmoraUnderTest {
 public:
  explicit VelmoraUnderTest(const TempMachineRoot& root) : root_(root) {}
  ~VelmoraUnderTest() { Stop(); }
  VelmoraUnderTest(const VelmoraUnderTest&) = delete;
  VelmoraUnderTest& operator=(const VelmoraUnderTest&) = delete;

  // Stores the console password (hashed, in Conf.dat, keeping the file's other settings), a free
  // console port and the client filter ("" for none) in the machine root, starts the program and
  // waits until its console server listens. False when it did not come up. The program gets the
  // test's environment plus `extraEnv` ("NAME=value").
  bool Start(const std::string& password, const std::string& ipFilter = {},
             const std::vector<std::string>& extraEnv = {});
  // The same, leaving Conf.dat as it stands (missing, damaged, or written by the test).
  bool Launch(const std::string& ipFilter = {}, const std::vector<std::string>& extraEnv = {});
  // Runs the program behind these arguments (a network namespace's ExecPrefix) from the next
  // Start on. Its console is then reached from inside the namespace.
  void SetExecPrefix(std::vector<std::string> prefix) { execPrefix_ = std::move(prefix); }
  // Asks the program to stop and returns its exit code (-1 when it was not running or did not
  // end in time).
  int Stop();

  uint16_t Port() const { return port_; }
  int Pid() const { return process_.pid(); }
  // LogFile.txt as it stands.
  std::string Log() const;

 private:
  const TempMachineRoot& root_;
  BackgroundProcess process_;
  uint16_t port_ = 0;
  bool running_ = false;
  std::vector<std::string> execPrefix_;
};

}  // namespace velmora::testing
