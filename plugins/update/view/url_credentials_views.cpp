// The views of the providers that carry the credentials in the update URL: RegFish,
// Sitelutions, DnsWidge and DnsMadeEasy.

#include "plugins/common/plugin_ids.h"
#include "plugins/update/settings/url_credentials_settings.h"
#include "plugins/update/update_classes.h"
#include "plugins/update/view/update_fields.h"
#include "plugins/update/view/update_views.h"

namespace velmora::update {

namespace {

using views::CheckField;
using views::EditField;
using views::FieldKind;
using views::ProviderFacts;

using R = RegFishSettings;

}  // namespace

// The user and password, or the token, by the chosen way of authentication.
const views::ProviderFacts<R> kRegFishFacts{
    {"RegFish", plugins::kRegFish, 1, 0, kIRegFishIid, 1024},
    {EditField("201", "Hostname:", &R::host),
     {.kind = FieldKind::Radio, .id = "211", .label = "Use authentication: \"standard\"", .choice = &R::authentication,
      .value = kRegFishStandard, .initiallyChecked = true},
     {.kind = FieldKind::Edit, .id = "202", .label = "Username:", .text = &R::user, .onlyWhen = &R::authentication,
      .onlyWhenValue = kRegFishStandard},
     {.kind = FieldKind::Password, .id = "203", .label = "Password:", .text = &R::password,
      .onlyWhen = &R::authentication, .onlyWhenValue = kRegFishStandard},
     {.kind = FieldKind::Radio, .id = "212", .label = "Use authentication: \"secure\"", .choice = &R::authentication,
      .value = kRegFishSecure},
     {.kind = FieldKind::Digits, .id = "208", .label = "Token:", .text = &R::token, .onlyWhen = &R::authentication,
      .onlyWhenValue = kRegFishSecure},
     CheckField("204", "Force host;", &R::forceHost), CheckField("209", "MX gen.;", &R::mxGeneration),
     CheckField("210", "Use https for account update.", &R::https)},
    ReadRegFishSettings,
    WriteRegFishSettings};

template <bool HasTtl>
bool ReadIdList(plugins::SettingsReader& record, IdListSettings& settings) {
  return ReadIdListSettings(record, HasTtl, settings);
}
template <bool HasTtl>
void WriteIdList(plugins::SettingsWriter& record, const IdListSettings& settings) {
  WriteIdListSettings(record, HasTtl, settings);
}

const views::ProviderFacts<IdListSettings> kSitelutionsFacts{
    {"Sitelutions", plugins::kSitelutions, 1, 0, kISitelutionsIid, 1024},
    {HostsField(&IdListSettings::ids, "Id(s):"), UserField(&IdListSettings::user),
     PasswordField(&IdListSettings::password), EditField("208", "TTL:", &IdListSettings::ttl, FieldKind::Digits),
     CheckField("204", "Use https for account update.", &IdListSettings::https)},
    ReadIdList<true>,
    WriteIdList<true>};

const views::ProviderFacts<IdListSettings> kDnsWidgeXFacts{
    {"DnsWidge", plugins::kDnsWidge, 1, 0, kIDnsWidgeXIid, 1024},
    {HostsField(&IdListSettings::ids, "Id(s):"), UserField(&IdListSettings::user),
     PasswordField(&IdListSettings::password),
     CheckField("204", "Use https for account updates.", &IdListSettings::https)},
    ReadIdList<false>,
    WriteIdList<false>};

const views::ProviderFacts<DnsMadeEasySettings> kDnsMadeEasyFacts{
    {"DnsMadeEasy", plugins::kDnsMadeEasy, 1, 0, kIDnsMadeEasyIid, 2048},
    {HostsField(&DnsMadeEasySettings::ids, "Record id:"), UserField(&DnsMadeEasySettings::user),
     PasswordField(&DnsMadeEasySettings::password)},
    ReadDnsMadeEasySettings,
    WriteDnsMadeEasySettings};

}  // namespace velmora::update
