/*
 * Reads and writes the RegFish, id-list and DnsMadeEasy records field by field, with each Read
 * walking the same order its Write uses. The reads chain through && and stop at the first field
 * that runs past the record's end; they return false there, leaving earlier fields filled. RegFish
 * and the id lists use texts with the zero; DnsMadeEasy uses texts without it.
 */
#include "plugins/update/settings/url_credentials_settings.h"

namespace velmora::update {

namespace {
constexpr plugins::TextForm kZ = plugins::TextForm::WithZero;
constexpr plugins::TextForm kNoZ = plugins::TextForm::WithoutZero;
}  // namespace

bool ReadRegFishSettings(plugins::SettingsReader& r, RegFishSettings& s) {
  if (!r.Text(s.host, kZ) || !r.U32(s.authentication)) return false;
  // Credentials are read only for type 1 (user and password) or type 2 (token). Any other type,
  // such as 7, goes straight to the flags, matching the writer's branches.
  if (s.authentication == kRegFishStandard && (!r.Text(s.user, kZ) || !r.Text(s.password, kZ))) return false;
  if (s.authentication == kRegFishSecure && !r.Text(s.token, kZ)) return false;
  return r.Flag(s.forceHost) && r.Flag(s.mxGeneration) && r.Flag(s.https);
}

void WriteRegFishSettings(plugins::SettingsWriter& w, const RegFishSettings& s) {
  w.Text(s.host, kZ);
  w.U32(s.authentication);
  if (s.authentication == kRegFishStandard) {
    w.Text(s.user, kZ);
    w.Text(s.password, kZ);
  } else if (s.authentication == kRegFishSecure) {
    w.Text(s.token, kZ);
  }
  w.Flag(s.forceHost);
  w.Flag(s.mxGeneration);
  w.Flag(s.https);
}

bool ReadIdListSettings(plugins::SettingsReader& r, bool hasTtl, IdListSettings& s) {
  // The TTL text is present only when hasTtl is true; otherwise https directly follows the
  // password.
  return r.List(s.ids, kZ) && r.Text(s.user, kZ) && r.Text(s.password, kZ) && (!hasTtl || r.Text(s.ttl, kZ)) &&
         r.Flag(s.https);
}

void WriteIdListSettings(plugins::SettingsWriter& w, bool hasTtl, const IdListSettings& s) {
  w.List(s.ids, kZ);
  w.Text(s.user, kZ);
  w.Text(s.password, kZ);
  if (hasTtl) w.Text(s.ttl, kZ);
  w.Flag(s.https);
}

bool ReadDnsMadeEasySettings(plugins::SettingsReader& r, DnsMadeEasySettings& s) {
  return r.Text(s.user, kNoZ) && r.Text(s.password, kNoZ) && r.List(s.ids, kNoZ);
}

void WriteDnsMadeEasySettings(plugins::SettingsWriter& w, const DnsMadeEasySettings& s) {
  w.Text(s.user, kNoZ);
  w.Text(s.password, kNoZ);
  w.List(s.ids, kNoZ);
}

}  // namespace velmora::update
