#pragma once
// Which operating-system family the service machine runs, as bits that are only ever added.

#include <cstdint>

#include "service/engine/sync/sync_mutex.h"

namespace velmora::engine {

// A system that adds an address to an interface and later removes it by its context, which the
// fail-over's address take-over needs; Linux does so through netlink.
inline constexpr uint32_t kOsRemovesAddressByContext = 2;

class OsKind {
 public:
  void AddBits(uint32_t bits) {
    ScopedLock lock(mutex_);
    bits_ |= bits;
  }
  bool HasBits(uint32_t bits) {
    ScopedLock lock(mutex_);
    return (bits_ & bits) == bits;
  }

 private:
  SyncMutex mutex_;
  uint32_t bits_ = 0;
};

}  // namespace velmora::engine
