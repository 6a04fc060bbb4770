#pragma once
// Settings records described once and read and written by the same description, so a worker and
// its view can never disagree on a layout. A record type lists its fields in record order in a
// member template, and names how its texts are stored:
//
//   struct FooSettings {
//     static constexpr plugins::TextForm kTextForm = plugins::TextForm::WithZero;
//     std::vector<std::string> hosts;
//     std::string user;
//     bool offline = false;
//     template <typename Fields> bool Visit(Fields& f) { return f.List(hosts) && f.Text(user) && f.Flag(offline); }
//   };
//
// Reading takes every text whole (never cut), appends list items to the lists already held and
// refuses a record that ends before its last field: the settings then stay as they were.
// Writing stores every text whole.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plugins/common/settings_record.h"

namespace velmora::plugins {

// Reads fields from a record: texts in `form`, flags set only by the value exactly 1.
class FieldReader {
 public:
  FieldReader(SettingsReader& record, TextForm form) : record_(record), form_(form) {}
  bool Text(std::string& text) { return record_.Text(text, form_); }
  // A text stored in another form than the record's others.
  bool Text(std::string& text, TextForm form) { return record_.Text(text, form); }
  bool List(std::vector<std::string>& texts) {
    std::vector<std::string> read;
    if (!record_.List(read, form_)) return false;
    texts.insert(texts.end(), read.begin(), read.end());
    return true;
  }
  bool U32(uint32_t& value) { return record_.U32(value); }
  bool U16(uint16_t& value) { return record_.U16(value); }
  bool Flag(bool& flag) {
    uint32_t value = 0;
    if (!record_.U32(value)) return false;
    flag = value == 1;
    return true;
  }

 private:
  SettingsReader& record_;
  TextForm form_;
};

// Writes fields to a record: texts in `form`, flags as 1 or 0.
class FieldWriter {
 public:
  FieldWriter(SettingsWriter& record, TextForm form) : record_(record), form_(form) {}
  bool Text(const std::string& text) { return Text(text, form_); }
  bool Text(const std::string& text, TextForm form) {
    record_.Text(text, form);
    return true;
  }
  bool List(const std::vector<std::string>& texts) {
    record_.List(texts, form_);
    return true;
  }
  bool U32(uint32_t value) {
    record_.U32(value);
    return true;
  }
  bool U16(uint16_t value) {
    record_.U16(value);
    return true;
  }
  bool Flag(bool flag) { return U32(flag ? 1 : 0); }

 private:
  SettingsWriter& record_;
  TextForm form_;
};

// Reads a record into `settings` (lists appended to); false, with `settings` unchanged, when the
// record ends before its last field.
template <typename Settings>
bool ReadFields(SettingsReader& record, Settings& settings) {
  Settings read = settings;
  FieldReader fields(record, Settings::kTextForm);
  if (!read.Visit(fields)) return false;
  settings = std::move(read);
  return true;
}

// A whole record's settings, or nothing when it ends early.
template <typename Settings>
std::optional<Settings> ReadSettingsRecord(std::span<const uint8_t> bytes) {
  SettingsReader record(bytes);
  Settings settings;
  if (!ReadFields(record, settings)) return std::nullopt;
  return settings;
}

// Writes the settings to a record.
template <typename Settings>
void WriteFields(SettingsWriter& record, const Settings& settings) {
  Settings written = settings;
  FieldWriter fields(record, Settings::kTextForm);
  written.Visit(fields);
}

template <typename Settings>
std::vector<uint8_t> WriteSettingsRecord(Settings settings) {
  SettingsWriter record;
  WriteFields(record, settings);
  return record.Take();
}

}  // namespace velmora::plugins
