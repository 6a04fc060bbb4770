#pragma once
// A file descriptor that closes with its owner (a socket, an eventfd, a timerfd).

#include <unistd.h>

namespace velmora::posix {

class OwnedDescriptor {
 public:
  // Takes `fd`; a negative one (the system gave none) is kept as such and closes nothing.
  explicit OwnedDescriptor(int fd) : fd_(fd) {}
  ~OwnedDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;

  bool IsValid() const { return fd_ >= 0; }
  int Get() const { return fd_; }

 private:
  const int fd_;
};

}  // namespace velmora::posix
