#pragma once
// The views of the Update library's providers: the facts of each provider's face (a
// views::ProviderView each), and the Generic view, which has a configuration dialog of its own.

#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "plugins/update/settings/basic_auth_settings.h"
#include "plugins/update/settings/dyndns_settings.h"
#include "plugins/update/settings/url_credentials_settings.h"
#include "plugins/view_common/provider_view.h"

namespace velmora::update {

extern const views::ProviderFacts<DynDnsSettings> kDynDnsCustomFacts;
extern const views::ProviderFacts<DynDnsSettings> kDynDnsStaticFacts;
extern const views::ProviderFacts<DynDnsSettings> kDynDnsDynamicFacts;
extern const views::ProviderFacts<ChangeIPSettings> kChangeIPFacts;
extern const views::ProviderFacts<EasyDnsSettings> kEasyDnsFacts;
extern const views::ProviderFacts<ConstanttimeSettings> kConstanttimeFacts;
extern const views::ProviderFacts<DnsParkSettings> kDnsParkFacts;
extern const views::ProviderFacts<ZoneEditSettings> kZoneEditFacts;
extern const views::ProviderFacts<RegFishSettings> kRegFishFacts;
extern const views::ProviderFacts<IdListSettings> kSitelutionsFacts;
extern const views::ProviderFacts<IdListSettings> kDnsWidgeXFacts;
extern const views::ProviderFacts<DnsMadeEasySettings> kDnsMadeEasyFacts;

com::HRESULT CreateGenericView(const com::Guid& iid, void** out);

}  // namespace velmora::update
