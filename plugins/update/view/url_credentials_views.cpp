// The views of the providers that carry the credentials in the update URL: RegFish,
// Sitelutions, DnsWidge and DnsMadeEasy.

#include "plugins/common/plugin_ids.h"
#include "plugins/update/settings/url_credentials_settings.h"
#include "plugins/update/update_classes.h"
#include "plugins/update/view/update_fields.h"
#include "plugins/update/view/update_views.h"

namespace velmora::update {

namespace {

using view_common::CheckField;
using view_common::ControlKind;
using view_common::DigitsField;
using view_common::Echo;
using view_common::TextField;

using R = RegFishSettings;

}  // namespace

// The user and password, or the token, by the chosen way of authentication.
const view_common::ViewFacts<R> kRegFishFacts{
    {"RegFish", plugins::kRegFish, 1, 0, kIRegFishIid, 1024},
    {TextField("201", "Hostname:", &R::host),
     {.kind = ControlKind::Choice, .id = "211", .label = "Use authentication: \"standard\"",
      .number = &R::authentication, .value = kRegFishStandard, .initiallyChecked = true},
     {.kind = ControlKind::Text, .id = "202", .label = "Username:", .text = &R::user, .onlyWhen = &R::authentication,
      .onlyWhenValue = kRegFishStandard},
     {.kind = ControlKind::Text, .id = "203", .label = "Password:", .echo = Echo::Hidden, .text = &R::password,
      .onlyWhen = &R::authentication, .onlyWhenValue = kRegFishStandard},
     {.kind = ControlKind::Choice, .id = "212", .label = "Use authentication: \"secure\"",
      .number = &R::authentication, .value = kRegFishSecure},
     {.kind = ControlKind::DigitsText, .id = "208", .label = "Token:", .text = &R::token,
      .onlyWhen = &R::authentication, .onlyWhenValue = kRegFishSecure},
     CheckField("204", "Force host;", &R::forceHost), CheckField("209", "MX gen.;", &R::mxGeneration),
     CheckField("210", "Use https for account update.", &R::https)},
    kUpdateFaceStyle,
    {ReadRegFishSettings, WriteRegFishSettings}};

// The shared IdListSettings reader and writer take a TTL flag, but ViewFacts wants a plain
// two-argument pair. The flag therefore becomes a template argument, and each instantiation is a
// distinct function that can be stored.
template <bool HasTtl>
bool ReadIdList(plugins::SettingsReader& record, IdListSettings& settings) {
  return ReadIdListSettings(record, HasTtl, settings);
}
template <bool HasTtl>
void WriteIdList(plugins::SettingsWriter& record, const IdListSettings& settings) {
  WriteIdListSettings(record, HasTtl, settings);
}

// Sitelutions lists a TTL digits field (208), so it pairs with the <true> adapters; the flag given
// to the reader and writer has to stay in step with whether a TTL field is listed. The ids are
// edited through the shared host-list group, relabelled "Id(s):".
const view_common::ViewFacts<IdListSettings> kSitelutionsFacts{
    {"Sitelutions", plugins::kSitelutions, 1, 0, kISitelutionsIid, 1024},
    {HostsField(&IdListSettings::ids, "Id(s):"), UserField(&IdListSettings::user),
     PasswordField(&IdListSettings::password), DigitsField("208", "TTL:", &IdListSettings::ttl),
     CheckField("204", "Use https for account update.", &IdListSettings::https)},
    kUpdateFaceStyle,
    {ReadIdList<true>, WriteIdList<true>}};

// Same settings type and edit ids as Sitelutions but no TTL field, hence the <false> adapters. Its
// class name in the module table is DnsWidgeX, while the name given here is DnsWidge.
const view_common::ViewFacts<IdListSettings> kDnsWidgeXFacts{
    {"DnsWidge", plugins::kDnsWidge, 1, 0, kIDnsWidgeXIid, 1024},
    {HostsField(&IdListSettings::ids, "Id(s):"), UserField(&IdListSettings::user),
     PasswordField(&IdListSettings::password),
     CheckField("204", "Use https for account updates.", &IdListSettings::https)},
    kUpdateFaceStyle,
    {ReadIdList<false>, WriteIdList<false>}};

// Record ids use the host-list group under the label "Record id:"; this provider has its own
// reader and writer, so no TTL adapter is involved.
const view_common::ViewFacts<DnsMadeEasySettings> kDnsMadeEasyFacts{
    {"DnsMadeEasy", plugins::kDnsMadeEasy, 1, 0, kIDnsMadeEasyIid, 2048},
    {HostsField(&DnsMadeEasySettings::ids, "Record id:"), UserField(&DnsMadeEasySettings::user),
     PasswordField(&DnsMadeEasySettings::password)},
    kUpdateFaceStyle,
    {ReadDnsMadeEasySettings, WriteDnsMadeEasySettings}};

}  // namespace velmora::update
