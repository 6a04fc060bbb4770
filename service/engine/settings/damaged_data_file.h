#pragma once
// What the service does with a data file that it cannot read whole: the file is kept aside as
// "<name>.damaged-<UTC time>" before anything is written over it, and the log says which file,
// what was wrong and where the copy is. A data file that is there but cannot be read at all (not
// a regular file, no permission) is left as it is, and the log says why.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::engine {

// The bytes of the data file at `path`; nothing when it does not exist or cannot be read, and
// then, when it is there, `note` receives the log line that says why. A file of more than
// `maxBytes` (each reader states its cap beside it) is not read at all: it is kept aside as a
// damaged file is, `note` says so, and `setAside`, when given, is set.
std::optional<std::vector<uint8_t>> ReadDataFile(const std::string& path, size_t maxBytes, std::string& note,
                                                 bool* setAside = nullptr);

// Moves the file at `path` aside; returns the log line. `problem` says what was wrong with it.
std::string KeepDamagedDataFile(const std::string& path, const std::string& problem);

}  // namespace velmora::engine
