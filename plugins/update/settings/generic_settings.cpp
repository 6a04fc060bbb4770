/*
 * Reads and writes the Generic provider's record in one fixed order; hosts, user, password and URL
 * use the form with a zero while token and rules use the form without, and both sides must match
 * field for field.
 */
#include "plugins/update/settings/generic_settings.h"

namespace velmora::update {

namespace {
constexpr plugins::TextForm kZ = plugins::TextForm::WithZero;
constexpr plugins::TextForm kNoZ = plugins::TextForm::WithoutZero;
}  // namespace

bool ReadGenericSettings(plugins::SettingsReader& r, GenericSettings& s) {
  return r.List(s.hosts, kZ) && r.Text(s.user, kZ) && r.Text(s.password, kZ) && r.Text(s.url, kZ) &&
         r.Flag(s.basic) && r.Text(s.token, kNoZ) && r.List(s.rules, kNoZ);
}

void WriteGenericSettings(plugins::SettingsWriter& w, const GenericSettings& s) {
  w.List(s.hosts, kZ);
  w.Text(s.user, kZ);
  w.Text(s.password, kZ);
  w.Text(s.url, kZ);
  w.Flag(s.basic);
  w.Text(s.token, kNoZ);
  w.List(s.rules, kNoZ);
}

}  // namespace velmora::update
