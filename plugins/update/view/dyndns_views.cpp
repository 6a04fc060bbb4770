// The views of the three DynDns providers.

#include "plugins/common/plugin_ids.h"
#include "plugins/update/settings/dyndns_settings.h"
#include "plugins/update/update_classes.h"
#include "plugins/update/view/update_fields.h"
#include "plugins/update/view/update_views.h"

namespace velmora::update {

namespace {

using S = DynDnsSettings;
using view_common::CheckField;
using view_common::TextField;

// Turns the DynDns system from an argument into a template parameter. Each instantiation is then a
// plain function taking only (record, settings), the same shape as ReadEasyDnsSettings and the
// other record functions passed to ViewFacts.
template <DynDnsSystem System>
bool Read(plugins::SettingsReader& record, S& settings) {
  return ReadDynDnsSettings(record, System, settings);
}
template <DynDnsSystem System>
void Write(plugins::SettingsWriter& record, const S& settings) {
  WriteDynDnsSettings(record, System, settings);
}

}  // namespace

// Custom shows no mail-exchanger, back-MX or wildcard controls, only hosts, credentials, offline
// and https.
const view_common::ViewFacts<S> kDynDnsCustomFacts{
    {"DynDns (Custom)", plugins::kDynDnsCustom, 1, 0, kIDynDnsCustomIid, 4096},
    {HostsField(&S::hosts), UserField(&S::user), PasswordField(&S::password),
     CheckField("204", "Set the hostname as \"offline\".", &S::offline),
     CheckField("209", "Use https for account update.", &S::https)},
    kUpdateFaceStyle,
    {Read<DynDnsSystem::Custom>, Write<DynDnsSystem::Custom>}};

// Static adds the mail exchanger, back MX and wildcards, but has no offline control.
const view_common::ViewFacts<S> kDynDnsStaticFacts{
    {"DynDns (Static)", plugins::kDynDnsStatic, 1, 0, kIDynDnsStaticIid, 4096},
    {HostsField(&S::hosts), TextField("208", "Mail Exchanger:", &S::mailExchanger), UserField(&S::user),
     PasswordField(&S::password), CheckField("204", "Back MX;", &S::backMx),
     CheckField("209", "Use wildcards.", &S::wildcard), CheckField("210", "Use https for account update.", &S::https)},
    kUpdateFaceStyle,
    {Read<DynDnsSystem::Static>, Write<DynDnsSystem::Static>}};

// Dynamic shows every DynDns control, with offline placed before https.
const view_common::ViewFacts<S> kDynDnsDynamicFacts{
    {"DynDns (Dynamic)", plugins::kDynDnsDynamic, 1, 0, kIDynDnsDynamicIid, 4096},
    {HostsField(&S::hosts), TextField("208", "Mail Exchanger:", &S::mailExchanger), UserField(&S::user),
     PasswordField(&S::password), CheckField("204", "Back MX;", &S::backMx),
     CheckField("209", "Use wildcards;", &S::wildcard), CheckField("210", "Set as offline.", &S::offline),
     CheckField("214", "Use https for account update.", &S::https)},
    kUpdateFaceStyle,
    {Read<DynDnsSystem::Dynamic>, Write<DynDnsSystem::Dynamic>}};

}  // namespace velmora::update
