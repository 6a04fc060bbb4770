/*
 * Reads and writes the e-mail notifier's record field by field, holding each text to kSmtpMaxText
 * bytes on both paths, so that what is read writes back as a record that reads the same.
 */
#include "plugins/notification/settings/smtp_settings.h"

#include <string_view>

#include "plugins/common/settings_record.h"

namespace velmora::notification {

namespace {

using plugins::TextForm;

bool ReadText(plugins::SettingsReader& r, std::string& out) {
  // Reading into a local keeps `out` as it was when the text is cut short.
  std::string text;
  if (!r.Text(text, TextForm::WithoutZero)) return false;
  if (text.size() > kSmtpMaxText) text.resize(kSmtpMaxText);
  out = std::move(text);
  return true;
}

bool ReadFlag(plugins::SettingsReader& r, bool& out) {
  int32_t value = 0;
  if (!r.I32(value)) return false;
  // Any non-zero value counts as on, unlike SettingsReader::Flag, which needs exactly 1; the
  // writer stores 1 or 0.
  out = value != 0;
  return true;
}

}  // namespace

size_t ReadSmtpSettings(std::span<const uint8_t> record, SmtpSettings& settings) {
  plugins::SettingsReader r(record);
  size_t read = 0;
  for (std::string* text : {&settings.server, &settings.user, &settings.password, &settings.sender,
                            &settings.recipient}) {
    if (!ReadText(r, *text)) return read;
    ++read;
  }
  // Each return gives the count of fields filled so far, 0 to 8; a record cut inside the trace
  // flag returns 5.
  if (!ReadFlag(r, settings.trace)) return read;
  ++read;
  if (!r.I32(settings.port)) return read;
  ++read;
  if (!ReadFlag(r, settings.customPort)) return read;
  return ++read;
}

std::vector<uint8_t> WriteSmtpSettings(const SmtpSettings& settings) {
  plugins::SettingsWriter w;
  for (const std::string* text : {&settings.server, &settings.user, &settings.password, &settings.sender,
                                  &settings.recipient}) {
    w.Text(std::string_view(*text).substr(0, kSmtpMaxText), TextForm::WithoutZero);
  }
  w.I32(settings.trace ? 1 : 0);
  w.I32(settings.port);
  w.I32(settings.customPort ? 1 : 0);
  return w.Take();
}

}  // namespace velmora::notification
