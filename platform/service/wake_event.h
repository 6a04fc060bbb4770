#pragma once
// An event that wakes a thread sleeping in poll(): any thread signals it, the sleeper polls its
// handle for reading and drains it once awake.

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "platform/posix/owned_descriptor.h"

namespace velmora::service {

class WakeEvent {
 public:
  // False when the system gave no event (the owner cannot be woken then).
  bool IsValid() const { return fd_.IsValid(); }
  int Handle() const { return fd_.Get(); }
  // Makes the handle readable; any thread.
  void Signal() {
    if (!fd_.IsValid()) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd_.Get(), &one, sizeof one);
  }
  // Makes the handle unreadable until the next Signal.
  void Drain() {
    if (!fd_.IsValid()) return;
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd_.Get(), &count, sizeof count);
  }

 private:
  posix::OwnedDescriptor fd_{::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)};
};

}  // namespace velmora::service
