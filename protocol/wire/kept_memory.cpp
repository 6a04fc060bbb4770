/*
 * Asks glibc's allocator to return freed heap pages to the system.
 */
#include "protocol/wire/kept_memory.h"

#include <malloc.h>

namespace velmora::wire {

void ReturnFreedMemory() { ::malloc_trim(0); }

}  // namespace velmora::wire
