#pragma once
// A count that moves whenever the registry may have changed: a hive file of the machine root
// written, replaced or removed (by this process or another), or the machine root itself another
// one. What a caller derives from the registry it keeps with the count it read before deriving,
// and derives again once the count has moved. Reading the count costs no file status: the
// registry folder is watched (inotify), so a lookup that is still good costs one read of the
// watch. Without a watch (the folder does not exist yet, or the watch could not be made) the
// count moves at every read, so nothing is kept. Thread-safe.

#include <cstdint>

namespace velmora::registry {

uint64_t ChangeCount();

}  // namespace velmora::registry
