#pragma once
// The velmora program run for console tests under a temporary machine root, with its console
// port and client filter set before it starts, and the installation's console password that its
// consoles log in with.

#include <chrono>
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

  // Puts the installation's console password file in place when there is none (as velmora-setup
  // does), the console port (see SetPort) and the client filter ("" for none) in the machine root,
  // starts the program and waits until its console server listens (a port held by another socket
  // may come free meanwhile). False when it did not come up within the start limit. Conf.dat
  // stays as it stands (missing, damaged, or written by the test). The program gets the test's
  // environment plus `extraEnv` ("NAME=value").
  bool Start(const std::string& ipFilter = {}, const std::vector<std::string>& extraEnv = {});
  // The same, leaving the machine root's console password file as it stands too (the service makes
  // one when it finds neither a password nor the file).
  bool Launch(const std::string& ipFilter = {}, const std::vector<std::string>& extraEnv = {});
  // The installation's console password, read from its file: what a console logs in with (empty
  // when there is no usable file).
  std::string Password() const;
  // The console port of the starts from now on (a free one of the system's choice unless set).
  void SetPort(uint16_t port) {
    port_ = port;
    keepPort_ = true;
  }
  // Arguments put before the program's own when it starts (a network namespace's ExecPrefix).
  void SetExecPrefix(std::vector<std::string> prefix) { prefix_ = std::move(prefix); }
  // How long Start and Launch wait for the console server to listen (10 s unless set; longer for
  // a program run under a tool that slows it down).
  void SetStartLimit(std::chrono::milliseconds limit) { startLimit_ = limit; }
  // Kills the program at once (SIGKILL), as if its machine died; true when it was running.
  bool Kill();
  // Asks the program to stop (SIGTERM) and returns its exit code (-1 when it was not running or
  // did not end within `limit`).
  int Stop(std::chrono::milliseconds limit = std::chrono::seconds(20));

  uint16_t Port() const { return port_; }
  int Pid() const { return process_.pid(); }
  // LogFile.txt as it stands, as the running program sees it (its Log folder may be a mount of its
  // own mount namespace: see full_data_folder.h).
  std::string Log() const;
  // The path of LogFile.txt as the running program sees it.
  std::string LogPath() const;

 private:
  const TempMachineRoot& root_;
  std::vector<std::string> prefix_;
  std::chrono::milliseconds startLimit_ = std::chrono::seconds(10);
  BackgroundProcess process_;
  uint16_t port_ = 0;
  bool keepPort_ = false;
  bool running_ = false;
};

}  // namespace velmora::testing
