/*
 * Makes a FIFO where a file belongs and runs test code against it on a thread of its own, letting
 * go of any reader stuck opening it so that a slow run ends instead of hanging.
 */
#include "testsupport/fifo_in_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <thread>

namespace velmora::testing {

FifoInPlace::FifoInPlace(std::string path) : path_(std::move(path)) {
  ::unlink(path_.c_str());
  // The unlink before it clears whatever was there, since mkfifo fails on a path that already
  // exists.
  ok_ = ::mkfifo(path_.c_str(), 0644) == 0;
}

FifoInPlace::~FifoInPlace() {
  if (!ok_) return;
  ReleaseReaders();
  ::unlink(path_.c_str());
}

void FifoInPlace::ReleaseReaders() {
  // Without a waiting reader a non-blocking open for writing fails (ENXIO): nothing to let go.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) ::close(fd);
}

bool FifoInPlace::FinishesWithin(const std::function<void()>& code, std::chrono::milliseconds limit) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::thread runner([&] {
    code();
    done.set_value();
  });
  const bool inTime = finished.wait_for(limit) == std::future_status::ready;
  while (finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) ReleaseReaders();
  runner.join();
  return inTime;
}

}  // namespace velmora::testing
