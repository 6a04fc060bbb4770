#pragma once
// An event that wakes a thread sleeping in poll(): any thread signals it, the sleeper polls its
// handle for reading and drains it once awake.

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace velmora::service {

class WakeEvent {
 public:
  WakeEvent() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~WakeEvent() {
    if (fd_ >= 0) ::close(fd_);
  }
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;

  // False when the system gave no event (the owner cannot be woken then).
  bool Valid() const { return fd_ >= 0; }
  int Handle() const { return fd_; }
  // Makes the handle readable; any thread.
  void Signal() {
    if (fd_ < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
  }
  // Makes the handle unreadable until the next Signal.
  void Drain() {
    if (fd_ < 0) return;
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd_, &count, sizeof count);
  }

 private:
  int fd_ = -1;
};

}  // namespace velmora::service
