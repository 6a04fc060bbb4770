#pragma once
// What the service does with a data file that it cannot read whole: the file is kept aside as
// "<name>.damaged-<UTC time>" before anything is written over it, and the log says which file,
// what was wrong and where the copy is.

#include <string>

namespace velmora::engine {

// Moves the file at `path` aside; returns the log line. `problem` says what was wrong with it.
std::string KeepDamagedDataFile(const std::string& path, const std::string& problem);

}  // namespace velmora::engine
