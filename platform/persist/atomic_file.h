#pragma once
// Whole-file writes that never leave a half-written file: the bytes go to a temporary file in
// the same folder, are flushed to disk, and the temporary file is renamed over the target.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmora::persist {

// Writes `bytes` to `path` atomically with the given mode. Returns false (and leaves the old
// file in place) when any step fails; `error`, when given, receives the reason.
bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes, unsigned mode = 0600,
                     std::string* error = nullptr);
bool WriteFileAtomic(const std::string& path, const std::string& text, unsigned mode = 0600,
                     std::string* error = nullptr);

enum class Creation { kCreated, kExists, kFailed };
// Writes `bytes` to `path` as WriteFileAtomic does, but only when nothing is there yet (not even a
// dangling link): what is there, or what a writer racing this one puts there first, is never
// replaced (kExists).
Creation CreateFileAtomic(const std::string& path, std::span<const uint8_t> bytes, unsigned mode = 0600,
                          std::string* error = nullptr);

// Keeps a file that could not be read whole: renames it to "<path>.damaged-<UTC time>" (mode
// 0600), never over an earlier copy, so that nothing written later replaces it. Returns the new
// path; nullopt (and `error`) when the file could not be moved.
std::optional<std::string> KeepDamagedFile(const std::string& path, std::string* error = nullptr);

// Removes the temporary files that an interrupted WriteFileAtomic left in `folder` (names ending
// in ".tmp." and six characters). Returns the names removed. Call only while nothing writes there.
std::vector<std::string> RemoveStaleTempFiles(const std::string& folder);

// Reads a whole regular file; nullopt when it cannot be opened or read, is not a regular file
// (a FIFO, a device, a folder) or holds more than `maxBytes`. Opening never blocks. A file whose
// length is known to be over `maxBytes` is not read at all, and one that grows past it while it
// is read costs no more than `maxBytes`. `error`, when given, receives why, except for a file that
// does not exist (left empty then); `tooLarge`, when given, tells a file over `maxBytes`.
std::optional<std::vector<uint8_t>> ReadFile(const std::string& path, size_t maxBytes = SIZE_MAX,
                                             std::string* error = nullptr, bool* tooLarge = nullptr);
std::optional<std::string> ReadTextFile(const std::string& path);

}  // namespace velmora::persist
