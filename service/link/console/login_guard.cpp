/*
 * Says whether the locked-password notice is due, taking the mutex because sessions log in on
 * separate threads.
 */
#include "service/link/console/login_guard.h"

namespace velmora::link {

bool LoginGuard::LockedNoticeDue(Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  return lockedNotice_.Count(now) > 0;
}

}  // namespace velmora::link
