#pragma once
// What the ICMP pinger and the greeting probe share: one deadline for the whole probe, the IPv4
// address of a target within it, waits on a socket that end at the deadline, and a socket that
// closes itself.

#include <netinet/in.h>

#include <chrono>
#include <optional>
#include <string>

namespace velmora::probes {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

// The host read as a dotted IPv4 address, or else the first IPv4 address of a name lookup that
// ends by the deadline; nothing when neither gives one.
std::optional<in_addr> ResolveIpv4(const std::string& host, Deadline deadline);

// Waits until `fd` is ready for `events` (POLLIN, POLLOUT); false at the deadline or on an error.
bool WaitReady(int fd, short events, Deadline deadline);

class OwnedSocket {
 public:
  explicit OwnedSocket(int fd = -1) : fd_(fd) {}
  ~OwnedSocket();
  OwnedSocket(const OwnedSocket&) = delete;
  OwnedSocket& operator=(const OwnedSocket&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace velmora::probes
