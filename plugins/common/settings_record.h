#pragma once
// The settings of one plug-in item: an opaque byte record that only the plug-in reads and
// writes, carried between view, console, service and worker in a Variant of type word exactly
// 0x2000 over a byte array with lower bound 0. Inside: little-endian 32-bit integers, flags and
// counts, 16-bit integers where a plug-in says so, texts as a 32-bit length and the bytes (each
// plug-in fixes whether the terminating zero is counted and stored), lists as a count and texts.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/variant.h"
#include "platform/persist/le_reader.h"
#include "platform/persist/le_writer.h"

namespace velmora::plugins {

enum class TextForm {
  WithZero,     // the length counts a terminating zero, which is stored
  WithoutZero,  // the length counts the characters only
};

// The record's bytes when the Variant is a settings record (type word 0x2000 with its array
// set); nullopt for any other Variant, which a receiver ignores (changing nothing, returning
// success).
std::optional<std::vector<uint8_t>> SettingsFromVariant(const com::Variant& value);
com::Variant SettingsToVariant(std::vector<uint8_t> bytes);

// Calls `apply` with the record's bytes when the Variant is a settings record; any other Variant
// is ignored, as receivers of settings do.
template <typename Apply>
void WithSettingsRecord(const com::Variant& value, Apply&& apply) {
  if (const auto bytes = SettingsFromVariant(value)) apply(std::span<const uint8_t>(*bytes));
}

// What the console stores for a view's GetData result: the settings record's bytes, or the raw
// little-endian bytes of a plain 16-bit, 32-bit, single-byte or floating-point Variant.
std::optional<std::vector<uint8_t>> StoredSettingsBytes(const com::Variant& value);

class SettingsWriter {
 public:
  void I32(int32_t v) { w_.WriteI32(v); }
  void U32(uint32_t v) { w_.WriteU32(v); }
  void I16(int16_t v) { w_.WriteI16(v); }
  void U16(uint16_t v) { w_.WriteU16(v); }
  void Text(std::string_view text, TextForm form);
  void List(const std::vector<std::string>& texts, TextForm form);
  std::vector<uint8_t> Take() { return w_.Take(); }
  com::Variant TakeVariant() { return SettingsToVariant(w_.Take()); }

 private:
  persist::LeWriter w_;
};

// Every read fails (returning false, leaving the output as it was) when the record ends before
// the field is whole; a length or count never reaches past the bytes that remain.
class SettingsReader {
 public:
  explicit SettingsReader(std::span<const uint8_t> bytes) : r_(bytes) {}
  bool I32(int32_t& v) { return r_.ReadI32(v); }
  bool U32(uint32_t& v) { return r_.ReadU32(v); }
  bool I16(int16_t& v) { return r_.ReadI16(v); }
  bool U16(uint16_t& v) { return r_.ReadU16(v); }
  bool Text(std::string& text, TextForm form);
  bool List(std::vector<std::string>& texts, TextForm form);
  bool AtEnd() const { return r_.AtEnd(); }
  // A u32 flag: set only by the value exactly 1.
  bool Flag(bool& flag);

 private:
  persist::LeReader r_;
};

}  // namespace velmora::plugins
