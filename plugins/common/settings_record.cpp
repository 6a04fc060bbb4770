/*
 * Moves settings records between Variants and bytes, and writes and reads their texts and lists. A
 * byte-array Variant carries the record bytes directly. StoredSettingsBytes also accepts a 16-bit,
 * 32-bit, byte, float or double Variant and turns its value into record bytes through the writer.
 * TextForm chooses zero-terminated or plain string storage for each text, and a list is a 32-bit
 * count followed by its texts.
 */
#include "plugins/common/settings_record.h"

#include <cstring>

namespace velmora::plugins {

std::optional<std::vector<uint8_t>> SettingsFromVariant(const com::Variant& value) {
  // Any other kind of Variant, or an array Variant without data, gives no record.
  if (value.vt != com::VT_ARRAY || !value.array) return std::nullopt;
  return value.array->data;
}

com::Variant SettingsToVariant(std::vector<uint8_t> bytes) { return com::Variant::ByteArray(std::move(bytes)); }

std::optional<std::vector<uint8_t>> StoredSettingsBytes(const com::Variant& value) {
  persist::LeWriter w;
  switch (value.vt) {
    case com::VT_ARRAY: return SettingsFromVariant(value);
    case com::VT_I2: w.WriteI16(value.iVal); break;
    case com::VT_I4: w.WriteI32(value.lVal); break;
    case com::VT_UI1: w.WriteU8(value.bVal); break;
    case com::VT_R4: {
      uint32_t bits;
      // The float's bit pattern is copied unchanged into a 32-bit word.
      std::memcpy(&bits, &value.fltVal, sizeof bits);
      w.WriteU32(bits);
      break;
    }
    case com::VT_R8: {
      uint64_t bits;
      std::memcpy(&bits, &value.dblVal, sizeof bits);
      // A double becomes two 32-bit words, the low half first.
      w.WriteU32(static_cast<uint32_t>(bits));
      w.WriteU32(static_cast<uint32_t>(bits >> 32));
      break;
    }
    default: return std::nullopt;
  }
  return w.Take();
}

void SettingsWriter::Text(std::string_view text, TextForm form) {
  if (form == TextForm::WithZero) {
    w_.WriteZeroTerminatedString(text);
  } else {
    w_.WriteString(text);
  }
}

void SettingsWriter::List(const std::vector<std::string>& texts, TextForm form) {
  w_.WriteU32(static_cast<uint32_t>(texts.size()));
  for (const auto& t : texts) Text(t, form);
}

bool SettingsReader::Flag(bool& v) {
  uint32_t value = 0;
  if (!r_.ReadU32(value)) return false;
  v = value == 1;
  return true;
}

bool SettingsReader::Text(std::string& text, TextForm form) {
  return form == TextForm::WithZero ? r_.ReadZeroTerminatedString(text) : r_.ReadString(text);
}

bool SettingsReader::List(std::vector<std::string>& texts, TextForm form) {
  uint32_t count = 0;
  // Every text takes at least its 4-byte length.
  if (!r_.ReadCount(count, 4)) return false;
  std::vector<std::string> out;
  out.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    std::string t;
    // One unreadable item fails the whole list.
    if (!Text(t, form)) return false;
    out.push_back(std::move(t));
  }
  // Texts are replaced only after every item has been read, so a list that is cut short leaves the
  // caller's texts as they were.
  texts = std::move(out);
  return true;
}

}  // namespace velmora::plugins
