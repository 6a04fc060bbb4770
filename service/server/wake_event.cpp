/*
 * Wraps a non-blocking eventfd: Signal adds one to its counter, waking any poll for reading, and
 * Drain empties it.
 */
#include "service/server/wake_event.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace velmora::server {

WakeEvent::WakeEvent() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeEvent::~WakeEvent() {
  if (fd_ >= 0) ::close(fd_);
}

void WakeEvent::Signal() {
  if (fd_ < 0) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

void WakeEvent::Drain() {
  if (fd_ < 0) return;
  uint64_t count = 0;
  // Without EFD_SEMAPHORE one read returns the whole count, so several Signals are cleared by a
  // single Drain.
  [[maybe_unused]] const ssize_t n = ::read(fd_, &count, sizeof count);
}

}  // namespace velmora::server
