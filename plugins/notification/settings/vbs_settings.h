#pragma once
// The settings record of the script notifier, shared by its worker and its view. Little-endian:
//
//   script (a u32 length and that many bytes of script text without a terminating zero);
//   count n (i32), then n entries, each: event (i32); entry point (u32 length and its bytes).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmora::notification {

struct ScriptEntry {
  int32_t event = 0;
  std::string entryPoint;  // the name of a procedure of the script

  bool operator==(const ScriptEntry&) const = default;
};

struct VbsSettings {
  std::string script;  // empty when the record holds none
  std::vector<ScriptEntry> entries;

  bool operator==(const VbsSettings&) const = default;
};

// Reads a record; nullopt when it ends before its script is whole. After the script, a record cut
// short, or one whose count or lengths reach past its end, gives the entries that are whole before
// the damage; a count below 1 gives none.
std::optional<VbsSettings> ReadVbsSettings(std::span<const uint8_t> record);

std::vector<uint8_t> WriteVbsSettings(const VbsSettings& settings);

}  // namespace velmora::notification
