#pragma once
// A one-byte flag with its own lock.

#include <cstdint>

#include "service/engine/sync/sync_mutex.h"

namespace velmora::engine {

class GuardedFlag {
 public:
  void Set() { Store(1); }
  void Clear() { Store(0); }
  bool Get() {
    ScopedLock lock(mutex_);
    return flag_ != 0;
  }
  // Clears the flag and tells whether it was set, in one step: a Set that comes after it is
  // seen by the next call, never lost between a test and a clear.
  bool TestAndClear() {
    ScopedLock lock(mutex_);
    const bool was = flag_ != 0;
    flag_ = 0;
    return was;
  }

 private:
  void Store(uint8_t value) {
    ScopedLock lock(mutex_);
    flag_ = value;
  }
  SyncMutex mutex_;
  uint8_t flag_ = 0;
};

}  // namespace velmora::engine
