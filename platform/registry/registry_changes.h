#pragma once
// A count that moves whenever the registry may have changed: a hive file of the machine root
// written, replaced or removed (by this process or another), or the machine root itself another
// one. What a caller derives from the registry it keeps with the count it read before deriving,
// and derives again once the count has moved. Reading the count costs no file status: the
// registry folder is watched (inotify). Without a watch (the folder does not exist yet, or the
// watch could not be made) the count moves at every read, so nothing is kept. Thread-safe.
//
// By default each read of the count also reads the watch (one non-blocking read). A process with
// an event loop reads it there instead: it asks for the watch's descriptor once, and calls
// ReadChangeWatch whenever the descriptor is readable; from then on a read of the count makes no
// system call while the watch stands.

#include <cstdint>

namespace velmora::registry {

uint64_t ChangeCount();

// The watch's descriptor, for an event loop to wait on; -1 when there is no watch. After this
// call ChangeCount no longer reads the watch itself.
int ChangeWatchDescriptor();
// Reads what the watch has queued; the count moves when anything changed. For the loop that waits
// on ChangeWatchDescriptor.
void ReadChangeWatch();

}  // namespace velmora::registry
