#pragma once
// A byte vector that grows without writing zeros into its new room. A receiver makes room for a
// whole read (64 KiB) before every recv and keeps only what arrived; with a plain vector each
// of those reads first cleared the whole room, touching memory that recv was about to fill, or
// that no byte ever reached.

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmora::wire {

// std::allocator, except that a value-initialised element is default-initialised instead: a
// byte is left as it is.
template <typename T>
class UninitializedAllocator : public std::allocator<T> {
 public:
  template <typename U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <typename U>
  UninitializedAllocator(const UninitializedAllocator<U>& other) noexcept : std::allocator<T>(other) {}

  template <typename U>
  void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

using ReceiveBuffer = std::vector<uint8_t, UninitializedAllocator<uint8_t>>;

}  // namespace velmora::wire
