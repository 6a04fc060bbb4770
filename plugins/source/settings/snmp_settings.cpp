/*
 * Converts SnmpSettings to and from its record. The five texts come first, then the four numbers,
 * in one order that the reader and the writer share. Both cap the texts at kSnmpMaxText
 * characters.
 */
#include "plugins/source/settings/snmp_settings.h"

#include <string_view>

#include "plugins/common/settings_record.h"

namespace velmora::source {

namespace {

using plugins::TextForm;

bool ReadText(plugins::SettingsReader& r, std::string& out) {
  if (!r.Text(out, TextForm::WithoutZero)) return false;
  // The cap applies after the whole text is read, so the next field starts in the right place.
  if (out.size() > kSnmpMaxText) out.resize(kSnmpMaxText);
  return true;
}

}  // namespace

std::optional<SnmpSettings> ReadSnmpSettings(std::span<const uint8_t> record) {
  plugins::SettingsReader r(record);
  SnmpSettings s;
  // The texts are read in record order: agent, community, OID, MAC, description. A failure on any
  // of them returns nullopt.
  for (std::string* text : {&s.agent, &s.community, &s.oid, &s.mac, &s.description})
    if (!ReadText(r, *text)) return std::nullopt;
  // Mode, request and selector are stored as read, even when they match no enum value.
  if (!r.U32(s.mode) || !r.U32(s.request) || !r.U32(s.selector) || !r.I32(s.entryNumber)) return std::nullopt;
  return s;
}

std::vector<uint8_t> WriteSnmpSettings(const SnmpSettings& settings) {
  plugins::SettingsWriter w;
  for (const std::string* text :
       {&settings.agent, &settings.community, &settings.oid, &settings.mac, &settings.description})
    w.Text(std::string_view(*text).substr(0, kSnmpMaxText), TextForm::WithoutZero);
  w.U32(settings.mode);
  w.U32(settings.request);
  w.U32(settings.selector);
  w.I32(settings.entryNumber);
  return w.Take();
}

}  // namespace velmora::source
