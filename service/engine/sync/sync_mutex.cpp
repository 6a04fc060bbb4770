/*
 * Implements SyncMutex on a recursive timed mutex: kInfinite blocks until the lock is taken, and
 * any other timeout tries for that many milliseconds. Unlock always reports 1.
 */
#include "service/engine/sync/sync_mutex.h"

#include <chrono>

namespace velmora::engine {

uint32_t SyncMutex::Lock(uint32_t timeoutMs) {
  if (timeoutMs == kInfinite) {
    mutex_.lock();
    return kWaitObject0;
  }
  return mutex_.try_lock_for(std::chrono::milliseconds(timeoutMs)) ? kWaitObject0 : kWaitTimeout;
}

uint32_t SyncMutex::Unlock() {
  mutex_.unlock();
  return 1;
}

}  // namespace velmora::engine
