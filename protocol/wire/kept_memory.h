#pragma once
// How much memory a connection keeps between messages. A buffer holding more room than
// kKeptBufferCapacity gives it back as soon as what it still holds fits in that room, so that one
// large frame does not leave a connection holding its size for the rest of its life. Once a large
// buffer has been freed, its owner asks the allocator to hand the freed pages back to the system:
// glibc keeps large freed blocks for reuse, which would leave a process at its peak for good.

#include <cstddef>

namespace velmora::wire {

inline constexpr size_t kKeptBufferCapacity = 64 * 1024;

// Whether a buffer of `bytes` is larger than a connection keeps.
constexpr bool IsLargeBuffer(size_t bytes) { return bytes > kKeptBufferCapacity; }

// Hands the pages of freed memory back to the system; for after a large buffer was freed.
void ReturnFreedMemory();

}  // namespace velmora::wire
