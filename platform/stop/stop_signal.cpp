/*
 * Implements the process-wide stop signal as an eventfd counter. Raising it writes 1, making the
 * descriptor readable until a read resets the counter. Waits poll the stop descriptor, together
 * with the caller's descriptor where there is one, and work out each poll's timeout again from a
 * fixed deadline. A wait cut short by a signal therefore goes on with only the time left.
 * AdoptStopFd swaps in another descriptor for every later call.
 */
#include "platform/stop/stop_signal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>

namespace velmora::stop {
namespace {

// Non-blocking, so reading the counter when it is not raised returns at once instead of hanging.
int MakeEventFd() { return ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

std::atomic<int>& Fd() {
  // Made on first use. It is atomic because AdoptStopFd may swap it while other threads load it.
  static std::atomic<int> fd{MakeEventFd()};
  return fd;
}

// Gives the poll timeout: -1 waits without limit, and a passed deadline gives 0. Large values are
// clamped to INT_MAX.
int PollMs(std::chrono::steady_clock::time_point deadline, bool unlimited) {
  if (unlimited) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return 0;
  return static_cast<int>(std::min<int64_t>(left.count(), INT_MAX));
}

}  // namespace

int StopFd() { return Fd().load(); }

void RaiseStop() {
  const uint64_t one = 1;
  // An eventfd counter cannot overflow from a few writes; a failed write leaves it raised anyway.
  [[maybe_unused]] const ssize_t n = ::write(StopFd(), &one, sizeof one);
}

bool StopRaised() {
  pollfd p{StopFd(), POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

bool WaitForStop(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    pollfd p{StopFd(), POLLIN, 0};
    const int n = ::poll(&p, 1, PollMs(deadline, false));
    if (n > 0) return true;
    if (n == 0) return false;
    // On any error other than EINTR, the answer falls back to a zero-timeout check of the signal.
    if (errno != EINTR) return StopRaised();
  }
}

WaitResult WaitForFd(int fd, short events, std::chrono::milliseconds timeout, short* revents) {
  const bool unlimited = timeout.count() < 0;
  const auto deadline = std::chrono::steady_clock::now() + (unlimited ? std::chrono::milliseconds(0) : timeout);
  for (;;) {
    pollfd p[2] = {{fd, events, 0}, {StopFd(), POLLIN, 0}};
    const int n = ::poll(p, 2, PollMs(deadline, unlimited));
    if (n < 0) {
      if (errno == EINTR) continue;
      return WaitResult::Failed;
    }
    // The stop is checked before the caller's descriptor, so a raised stop wins even when both are
    // ready.
    if (p[1].revents & POLLIN) return WaitResult::Stopped;
    if (n == 0) return WaitResult::TimedOut;
    if (revents) *revents = p[0].revents;
    return WaitResult::Ready;
  }
}

void AdoptStopFd(int fd) {
  if (fd < 0) return;
  const int own = Fd().exchange(fd);
  // Closes the descriptor this copy made for itself, unless it is the one being adopted.
  if (own >= 0 && own != fd) ::close(own);
}

void LowerStopForTests() {
  uint64_t count = 0;
  // Reading an eventfd returns its counter and resets it to zero, which lowers the signal.
  [[maybe_unused]] const ssize_t n = ::read(StopFd(), &count, sizeof count);
}

}  // namespace velmora::stop
