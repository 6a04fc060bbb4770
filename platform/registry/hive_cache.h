#pragma once
// Parsed hive files kept in memory for readers: a hive file is read and parsed again only when
// it changed (another inode, size or modification time), so a lookup costs a file status and a
// map search. Writers replace hive files atomically (a new inode), which every reader notices.
// Thread-safe.

#include <memory>
#include <string>

#include "platform/registry/hive.h"

namespace velmora::registry {

// The parsed hive in `file` (an empty hive when the file does not exist). On failure returns
// null with `error` set and `corrupt` telling a damaged file from one that could not be read.
std::shared_ptr<const Hive> CachedHive(const std::string& file, std::string& error, bool& corrupt);

}  // namespace velmora::registry
