#pragma once
// A network namespace of a test's own: made with a unique name (the process id and a counter),
// its loopback interface up, interfaces and addresses set up with iproute2, code and programs
// run inside it, and the namespace with everything in it removed when the object goes.
//
// Making namespaces needs root. A test that needs one checks ok() first and skips with error()
// as its message when it is false:
//
//   NetworkNamespace ns;
//   if (!ns.ok()) GTEST_SKIP() << ns.error();

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/child_process.h"

namespace velmora::testing {

class NetworkNamespace {
 public:
  NetworkNamespace();
  ~NetworkNamespace();
  NetworkNamespace(const NetworkNamespace&) = delete;
  NetworkNamespace& operator=(const NetworkNamespace&) = delete;

  bool ok() const { return ok_; }
  // Why the namespace could not be made, or what the last failed set-up step said.
  const std::string& error() const { return error_; }
  const std::string& name() const { return name_; }

  // Runs `ip -n <name> <args>`; false (with error()) when it fails.
  bool Ip(const std::vector<std::string>& args);

  // A veth pair, both ends inside this namespace, with the given hardware addresses
  // ("02:00:00:00:00:01"); both ends start down.
  bool AddVethPair(const std::string& name, const std::string& mac, const std::string& peerName,
                   const std::string& peerMac);
  bool SetLinkUp(const std::string& interface, bool up);
  // Waits until the kernel shows the interface operational (`up`) or not. A veth end's state
  // follows its peer's a moment later (the kernel reports carrier changes with up to a second's
  // delay), so a test that switches one end waits for the other before it reads it.
  bool WaitForOperState(const std::string& interface, bool up,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5));
  bool AddAddress(const std::string& interface, const std::string& cidr);  // "10.1.0.5/24"
  // The interface's index inside the namespace; 0 when there is none.
  uint32_t IndexOf(const std::string& interface);

  // The name service configuration that programs run inside the namespace (ExecPrefix, which
  // binds /etc/netns/<name>/resolv.conf over /etc/resolv.conf) use: `text` in resolv.conf's own
  // form ("nameserver 127.0.0.1\noptions timeout:1 attempts:1\n"). Removed with the namespace.
  bool SetResolverConfig(const std::string& text);

  // Runs `code` on a thread that has joined the namespace, and waits for it. Sockets made there
  // (netlink, UDP, listening sockets) belong to the namespace, and so do threads that `code`
  // starts. False when the thread could not join it.
  bool Run(const std::function<void()>& code);

  // Runs a program inside the namespace to completion.
  CommandResult RunProgram(const std::vector<std::string>& argv,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The arguments that put a program into the namespace when put before its own.
  std::vector<std::string> ExecPrefix() const;

 private:
  bool ok_ = false;
  std::string error_;
  std::string name_;
};

// The path of the iproute2 program.
std::string IpProgram();

}  // namespace velmora::testing
