#pragma once
// Debian's snmpd, started for one test: a generated configuration that answers SNMPv1 reads with
// one community on a free UDP port of 127.0.0.1, no system configuration, state in a temporary
// folder. Optionally inside a network namespace of the test, so that the interfaces and
// addresses it reports are the ones the test made; the test then talks to it from inside the
// same namespace (NetworkNamespace::Run). Stopped when the object goes.

#include <cstdint>
#include <string>

#include "testsupport/child_process.h"

namespace velmora::testing {

class NetworkNamespace;

class SnmpdServer {
 public:
  SnmpdServer() = default;
  ~SnmpdServer();
  SnmpdServer(const SnmpdServer&) = delete;
  SnmpdServer& operator=(const SnmpdServer&) = delete;

  // Starts snmpd and waits until it serves. `ns` may be null (this machine's loopback).
  bool Start(const std::string& community, NetworkNamespace* ns = nullptr);
  void Stop();

  uint16_t port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  // Why Start failed, with the end of snmpd's log.
  const std::string& error() const { return error_; }

 private:
  bool StartOnce(const std::string& community, NetworkNamespace* ns);

  BackgroundProcess process_;
  std::string folder_;
  std::string error_;
  uint16_t port_ = 0;
};

// The path of Debian's snmpd; empty when it is not installed.
std::string SnmpdProgram();

}  // namespace velmora::testing
