#pragma once
// Slows password guessing down and keeps it visible: the refusals from each address make its
// next logins wait out its back-off (server::GuessGuard), and are counted in the log without
// letting a crowd flood it. Also says when the notice that the password is locked is due.
// Thread-safe: sessions log in on threads of their own.

#include "service/server/guess_guard.h"
#include "service/server/log_throttle.h"

namespace velmora::link {

class LoginGuard : public server::GuessGuard {
 public:
  LoginGuard() : GuessGuard("failed console login(s)") {}

  // Whether the notice that the password is locked is due (at most once a minute).
  bool LockedNoticeDue(Clock::time_point now);

 private:
  std::mutex mutex_;
  server::LogThrottle lockedNotice_;
};

}  // namespace velmora::link
