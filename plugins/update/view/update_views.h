#pragma once
// The views of the Update library's providers: the facts of each provider's face (a
// view_common::SettingsView each), and the Generic view, which has a configuration dialog of its own.

#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "plugins/update/settings/basic_auth_settings.h"
#include "plugins/update/settings/dyndns_settings.h"
#include "plugins/update/settings/url_credentials_settings.h"
#include "plugins/view_common/settings_view.h"

namespace velmora::update {

extern const view_common::ViewFacts<DynDnsSettings> kDynDnsCustomFacts;
extern const view_common::ViewFacts<DynDnsSettings> kDynDnsStaticFacts;
extern const view_common::ViewFacts<DynDnsSettings> kDynDnsDynamicFacts;
extern const view_common::ViewFacts<ChangeIPSettings> kChangeIPFacts;
extern const view_common::ViewFacts<EasyDnsSettings> kEasyDnsFacts;
extern const view_common::ViewFacts<ConstanttimeSettings> kConstanttimeFacts;
extern const view_common::ViewFacts<DnsParkSettings> kDnsParkFacts;
extern const view_common::ViewFacts<ZoneEditSettings> kZoneEditFacts;
extern const view_common::ViewFacts<RegFishSettings> kRegFishFacts;
extern const view_common::ViewFacts<IdListSettings> kSitelutionsFacts;
extern const view_common::ViewFacts<IdListSettings> kDnsWidgeXFacts;
extern const view_common::ViewFacts<DnsMadeEasySettings> kDnsMadeEasyFacts;

com::HRESULT CreateGenericView(const com::Guid& iid, void** out);

}  // namespace velmora::update
