/*
 * Reads and writes the command notifier's record: a count, then for each entry its event and five
 * texts in one fixed order, which ReadEntry and WriteCmdSettings must keep identical.
 */
#include "plugins/notification/settings/cmd_settings.h"

#include "plugins/common/settings_record.h"

namespace velmora::notification {

namespace {

using plugins::TextForm;

bool ReadEntry(plugins::SettingsReader& r, CmdEntry& entry) {
  if (!r.I32(entry.event)) return false;
  // A failure partway leaves this entry half filled; the caller drops it, so only whole entries
  // are returned.
  for (std::string* text : {&entry.application, &entry.commandLine, &entry.user, &entry.domain, &entry.password}) {
    if (!r.Text(*text, TextForm::WithoutZero)) return false;
  }
  return true;
}

}  // namespace

std::vector<CmdEntry> ReadCmdSettings(std::span<const uint8_t> record) {
  plugins::SettingsReader r(record);
  int32_t count = 0;
  std::vector<CmdEntry> entries;
  if (!r.I32(count)) return entries;
  // The record's own length bounds the loop: every entry that is read took bytes.
  for (int32_t i = 0; i < count; ++i) {
    CmdEntry entry;
    if (!ReadEntry(r, entry)) break;
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<uint8_t> WriteCmdSettings(const std::vector<CmdEntry>& entries) {
  plugins::SettingsWriter w;
  w.I32(static_cast<int32_t>(entries.size()));
  for (const CmdEntry& entry : entries) {
    w.I32(entry.event);
    for (const std::string* text :
         {&entry.application, &entry.commandLine, &entry.user, &entry.domain, &entry.password}) {
      w.Text(*text, TextForm::WithoutZero);
    }
  }
  return w.Take();
}

}  // namespace velmora::notification
