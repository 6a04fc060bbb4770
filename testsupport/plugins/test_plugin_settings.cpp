/*
 * Builds the settings records that the test plug-ins read in SetData. Each field is written in the
 * order the matching plug-in reads it, so a change on one side needs the same change on the other.
 */
#include "plugins/common/settings_record.h"
#include "testsupport/plugins/test_plugins.h"

namespace velmora::testing {

using plugins::SettingsWriter;
using plugins::TextForm;

std::vector<uint8_t> SourceSettings(const std::string& address) {
  SettingsWriter w;
  w.Text(address, TextForm::WithoutZero);
  return w.Take();
}

std::vector<uint8_t> UpdateSettings(int16_t status, const std::string& message, int32_t delayMs,
                                    bool statusCallFails) {
  SettingsWriter w;
  w.I16(status);
  w.Text(message, TextForm::WithoutZero);
  w.I32(delayMs);
  // The flag goes out as a full i32, 1 or 0, which FakeUpdate reads into statusFails_.
  w.I32(statusCallFails ? 1 : 0);
  return w.Take();
}

std::vector<uint8_t> NotifierSettings(bool fail) {
  SettingsWriter w;
  w.I32(fail ? 1 : 0);
  return w.Take();
}

// Each line offers one class by its TestPlugins.<class> name under its kind: Source, Update or
// Notification.
std::string TestPluginComponentList() {
  return "service Source TestPlugins.SourceA\n"
         "service Source TestPlugins.SourceB\n"
         "service Source TestPlugins.SourceC\n"
         "service Update TestPlugins.UpdateA\n"
         "service Update TestPlugins.UpdateB\n"
         "service Notification TestPlugins.NotifierA\n";
}

}  // namespace velmora::testing
