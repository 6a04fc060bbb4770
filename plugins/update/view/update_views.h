#pragma once
// The views of the Update library's providers: the facts of each provider's face (a
// views::SettingsView each), and the Generic view, which has a configuration dialog of its own.

#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "plugins/update/settings/basic_auth_settings.h"
#include "plugins/update/settings/dyndns_settings.h"
#include "plugins/update/settings/url_credentials_settings.h"
#include "plugins/view_common/settings_view.h"

namespace velmora::update {

extern const views::ViewFacts<DynDnsSettings> kDynDnsCustomFacts;
extern const views::ViewFacts<DynDnsSettings> kDynDnsStaticFacts;
extern const views::ViewFacts<DynDnsSettings> kDynDnsDynamicFacts;
extern const views::ViewFacts<ChangeIPSettings> kChangeIPFacts;
extern const views::ViewFacts<EasyDnsSettings> kEasyDnsFacts;
extern const views::ViewFacts<ConstanttimeSettings> kConstanttimeFacts;
extern const views::ViewFacts<DnsParkSettings> kDnsParkFacts;
extern const views::ViewFacts<ZoneEditSettings> kZoneEditFacts;
extern const views::ViewFacts<RegFishSettings> kRegFishFacts;
extern const views::ViewFacts<IdListSettings> kSitelutionsFacts;
extern const views::ViewFacts<IdListSettings> kDnsWidgeXFacts;
extern const views::ViewFacts<DnsMadeEasySettings> kDnsMadeEasyFacts;

com::HRESULT CreateGenericView(const com::Guid& iid, void** out);

}  // namespace velmora::update
