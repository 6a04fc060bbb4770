#pragma once
// inadyn (Debian's package), the dynamic-DNS client that benchmarks measure velmora beside, run in
// the foreground with everything it keeps under a temporary folder: its configuration (custom
// providers over plain http with the given host names, fifty to a provider as inadyn allows, each
// checking the address at a loopback page and publishing it at a loopback update server), its
// cache files, its pid file and its output.
//
// inadyn looks up its host names, and falls back to an outside what-is-my-IP server when the
// page does not answer; so that no such lookup leaves the machine, it runs in a mount namespace
// of its own where /etc/resolv.conf names a resolver at 127.0.0.1 (where none listens) and
// /etc/hosts knows only localhost.
//
//   InadynUnderTest inadyn;
//   if (InadynUnderTest::Installed() && inadyn.Start({"127.0.0.1:8080", "/nic/update?...", hosts, 60s}))
//     ... inadyn.CheckNow() ... inadyn.Pid() ...

#include <chrono>
#include <string>
#include <vector>

#include "testsupport/child_process.h"

namespace velmora::testing {

class InadynUnderTest {
 public:
  struct Setup {
    std::string server;      // "127.0.0.1:<port>": both the page and the update server
    std::string updatePath;  // the update request's path and query, with inadyn's %h (host) and %i (address)
    std::vector<std::string> hosts;
    std::chrono::seconds period;  // between two looks at the page
    std::string user = "user";
    std::string password = "secret";
    std::vector<std::string> execPrefix;  // put before the program (a tool that runs it)
  };

  // The installed program; empty when inadyn is not installed.
  static std::string Program();
  static bool Installed() { return !Program().empty(); }

  InadynUnderTest();
  ~InadynUnderTest();
  InadynUnderTest(const InadynUnderTest&) = delete;
  InadynUnderTest& operator=(const InadynUnderTest&) = delete;

  // Writes the configuration and starts inadyn; false when it could not be started or ended at
  // once. It looks at the page (and updates every host) right away, then every period.
  bool Start(const Setup& setup);
  // Asks inadyn to look at the page now (SIGUSR2).
  bool CheckNow();
  // Ends inadyn (SIGTERM) and returns its exit code.
  int Stop();

  int Pid() const { return process_.pid(); }
  // What inadyn printed so far.
  std::string Output() const;

 private:
  std::string folder_;
  BackgroundProcess process_;
  bool running_ = false;
};

}  // namespace velmora::testing
