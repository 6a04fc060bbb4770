#pragma once
// The service's lock primitives. Every shared object owns a SyncMutex; accessors take it with a
// ScopedLock, copy the value in or out and release it. A SyncMutex may be taken again by the
// thread that holds it.

#include <cstdint>
#include <mutex>

namespace velmora::engine {

// Results of SyncMutex::Lock, as wait results.
inline constexpr uint32_t kWaitObject0 = 0;
inline constexpr uint32_t kWaitTimeout = 0x102;
inline constexpr uint32_t kWaitFailed = 0xFFFFFFFF;
inline constexpr uint32_t kInfinite = 0xFFFFFFFF;

class LockBase {
 public:
  virtual ~LockBase() = default;
  virtual uint32_t Lock(uint32_t timeoutMs) = 0;
  virtual uint32_t Unlock() = 0;
};

class SyncMutex : public LockBase {
 public:
  SyncMutex() = default;
  SyncMutex(const SyncMutex&) = delete;
  SyncMutex& operator=(const SyncMutex&) = delete;

  // Waits up to `timeoutMs` (kInfinite: without limit); kWaitObject0 when taken, kWaitTimeout
  // when the time ran out.
  uint32_t Lock(uint32_t timeoutMs) override;
  // Nonzero when released.
  uint32_t Unlock() override;

 private:
  std::recursive_timed_mutex mutex_;
};

class ScopedLock {
 public:
  explicit ScopedLock(LockBase& lock) : lock_(lock) { lock_.Lock(kInfinite); }
  ~ScopedLock() { lock_.Unlock(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  LockBase& lock_;
};

}  // namespace velmora::engine
