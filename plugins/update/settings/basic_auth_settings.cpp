/*
 * Reads and writes the settings records of five providers as fixed sequences of flags, u32 values,
 * texts and text lists. Each Read and its Write visit the same fields in the same order with the
 * same text form, so changing one without the other shifts every later field. A Read stops at the
 * first field that fails, leaving the fields before it filled and the rest as they were.
 */
#include "plugins/update/settings/basic_auth_settings.h"

namespace velmora::update {

namespace {
// Short names for the two text forms passed to every Text and List call; a field must be read with
// the form it was written with.
constexpr plugins::TextForm kZ = plugins::TextForm::WithZero;
constexpr plugins::TextForm kNoZ = plugins::TextForm::WithoutZero;
}  // namespace

bool ReadChangeIPSettings(plugins::SettingsReader& r, ChangeIPSettings& s) {
  if (!r.Flag(s.https) || !r.U32(s.hostMode)) return false;
  // The host text is present only when the mode is not kChangeIPNoHost; with mode 0 the next field
  // read is the offline flag.
  if (s.hostMode != kChangeIPNoHost && !r.Text(s.host, kNoZ)) return false;
  return r.Flag(s.offline) && r.Text(s.user, kNoZ) && r.Text(s.password, kNoZ);
}

void WriteChangeIPSettings(plugins::SettingsWriter& w, const ChangeIPSettings& s) {
  w.Flag(s.https);
  w.U32(s.hostMode);
  if (s.hostMode != kChangeIPNoHost) w.Text(s.host, kNoZ);
  w.Flag(s.offline);
  w.Text(s.user, kNoZ);
  w.Text(s.password, kNoZ);
}

bool ReadEasyDnsSettings(plugins::SettingsReader& r, EasyDnsSettings& s) {
  return r.Text(s.host, kZ) && r.Text(s.rootDomain, kZ) && r.Text(s.mxHandler, kZ) && r.Text(s.user, kZ) &&
         r.Text(s.password, kZ) && r.Flag(s.offline) && r.Flag(s.backMx) && r.Flag(s.wildcard) &&
         r.Flag(s.affiliate);
}

void WriteEasyDnsSettings(plugins::SettingsWriter& w, const EasyDnsSettings& s) {
  w.Text(s.host, kZ);
  w.Text(s.rootDomain, kZ);
  w.Text(s.mxHandler, kZ);
  w.Text(s.user, kZ);
  w.Text(s.password, kZ);
  w.Flag(s.offline);
  w.Flag(s.backMx);
  w.Flag(s.wildcard);
  w.Flag(s.affiliate);
}

bool ReadConstanttimeSettings(plugins::SettingsReader& r, ConstanttimeSettings& s) {
  return r.Text(s.user, kZ) && r.Text(s.password, kZ);
}

void WriteConstanttimeSettings(plugins::SettingsWriter& w, const ConstanttimeSettings& s) {
  w.Text(s.user, kZ);
  w.Text(s.password, kZ);
}

bool ReadDnsParkSettings(plugins::SettingsReader& r, DnsParkSettings& s) {
  return r.List(s.hosts, kNoZ) && r.Flag(s.mx) && r.Text(s.mxPriority, kNoZ) && r.Text(s.user, kNoZ) &&
         r.Text(s.password, kNoZ);
}

void WriteDnsParkSettings(plugins::SettingsWriter& w, const DnsParkSettings& s) {
  w.List(s.hosts, kNoZ);
  w.Flag(s.mx);
  w.Text(s.mxPriority, kNoZ);
  w.Text(s.user, kNoZ);
  w.Text(s.password, kNoZ);
}

bool ReadZoneEditSettings(plugins::SettingsReader& r, ZoneEditSettings& s) {
  return r.List(s.hosts, kZ) && r.Text(s.user, kZ) && r.Text(s.password, kZ) && r.Flag(s.offline) && r.Flag(s.park);
}

void WriteZoneEditSettings(plugins::SettingsWriter& w, const ZoneEditSettings& s) {
  w.List(s.hosts, kZ);
  w.Text(s.user, kZ);
  w.Text(s.password, kZ);
  w.Flag(s.offline);
  w.Flag(s.park);
}

}  // namespace velmora::update
