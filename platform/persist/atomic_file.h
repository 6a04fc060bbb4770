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

// Reads a whole file; nullopt when it cannot be opened or read, or holds more than `maxBytes`.
std::optional<std::vector<uint8_t>> ReadFile(const std::string& path, size_t maxBytes = SIZE_MAX);
std::optional<std::string> ReadTextFile(const std::string& path);

}  // namespace velmora::persist
