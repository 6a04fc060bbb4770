#pragma once
// Files that hold a secret of the installation (the pair's link key, the console password): mode
// 0600, owned by the user the program runs as. One that others may read, that belongs to another
// user, or that is a link or no regular file, is refused: its secret may be known, or not ours.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/persist/atomic_file.h"

namespace velmora::persist {

// The file's bytes; nothing, with the reason in `why`, when there is none, it is refused or it
// holds more than `maxBytes`. `what` names the file in the reason ("the key file").
std::optional<std::string> ReadPrivateFile(const std::string& path, size_t maxBytes, const std::string& what,
                                           std::string& why);

// Writes what `make` gives to `path` with mode 0600 when nothing is there yet; an existing file is
// kept, and `make` (which may draw random bytes) is called only when the file is to be written.
Creation CreatePrivateFile(const std::string& path, const std::function<std::optional<std::string>()>& make,
                           std::string& why);

}  // namespace velmora::persist
