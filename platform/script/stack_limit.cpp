#include "platform/script/stack_limit.h"

#include <pthread.h>

namespace velmora::script {

namespace {

constexpr size_t kReserve = size_t{256} << 10;

[[gnu::noinline]] uintptr_t Position() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

// The lowest address of the calling thread's stack, 0 when unknown. Asked once per thread: for
// the main thread the C library reads it from /proc.
uintptr_t StackBottom() {
  thread_local const uintptr_t bottom = [] {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return uintptr_t{0};
    void* low = nullptr;
    size_t size = 0;
    const bool known = pthread_attr_getstack(&attributes, &low, &size) == 0;
    pthread_attr_destroy(&attributes);
    return known ? reinterpret_cast<uintptr_t>(low) : uintptr_t{0};
  }();
  return bottom;
}

}  // namespace

StackLimit::StackLimit() : start_(Position()), allowance_(kReserve / 2) {
  const uintptr_t bottom = StackBottom();
  if (bottom == 0 || start_ <= bottom) return;
  const size_t left = start_ - bottom;
  // A small stack keeps three quarters of what is left in reserve.
  allowance_ = left > 2 * kReserve ? left - kReserve : left / 4;
}

bool StackLimit::Exceeded() const {
  const uintptr_t here = Position();
  return here < start_ && start_ - here > allowance_;
}

}  // namespace velmora::script
