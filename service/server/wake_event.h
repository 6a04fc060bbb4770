#pragma once
// An event that wakes a thread sleeping in poll(): any thread signals it, the sleeper polls its
// handle for reading and drains it once awake.

namespace velmora::server {

class WakeEvent {
 public:
  WakeEvent();
  ~WakeEvent();
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;

  // False when the system gave no event (the owner cannot be woken then).
  bool Valid() const { return fd_ >= 0; }
  int Handle() const { return fd_; }
  // Makes the handle readable; any thread.
  void Signal();
  // Makes the handle unreadable until the next Signal.
  void Drain();

 private:
  int fd_ = -1;
};

}  // namespace velmora::server
