/*
 * Converts the script notifier's settings to and from the record layout described in its header;
 * WriteVbsSettings emits the fields in the same order that ReadVbsSettings consumes them.
 */
#include "plugins/notification/settings/vbs_settings.h"

#include "plugins/common/settings_record.h"

namespace velmora::notification {

using plugins::TextForm;

std::optional<VbsSettings> ReadVbsSettings(std::span<const uint8_t> record) {
  plugins::SettingsReader r(record);
  VbsSettings settings;
  if (!r.Text(settings.script, TextForm::WithoutZero)) return std::nullopt;
  int32_t count = 0;
  // A record that ends right after the script still gives settings, with no entries.
  if (!r.I32(count)) return settings;
  // The record's own length bounds the loop: every entry that is read took bytes.
  for (int32_t i = 0; i < count; ++i) {
    ScriptEntry entry;
    // A broken entry ends the loop without being appended, while the entries read before it are
    // kept.
    if (!r.I32(entry.event) || !r.Text(entry.entryPoint, TextForm::WithoutZero)) break;
    settings.entries.push_back(std::move(entry));
  }
  return settings;
}

std::vector<uint8_t> WriteVbsSettings(const VbsSettings& settings) {
  plugins::SettingsWriter w;
  w.Text(settings.script, TextForm::WithoutZero);
  w.I32(static_cast<int32_t>(settings.entries.size()));
  for (const ScriptEntry& entry : settings.entries) {
    w.I32(entry.event);
    w.Text(entry.entryPoint, TextForm::WithoutZero);
  }
  return w.Take();
}

}  // namespace velmora::notification
