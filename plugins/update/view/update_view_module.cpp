// UpdateView.so: the Update plug-in library's view module, which the console loads. Each view is
// one line of kClasses over the facts of its face (update_views.h).

#include "platform/com/module.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/update/update_classes.h"
#include "plugins/update/view/update_views.h"

namespace {

using namespace velmora;

// Each row pairs a class id and name with the factory the console calls to make that view. All
// rows but Generic instantiate the shared settings view over one provider's facts, so a new
// provider needs a facts object declared in update_views.h and a row here.
const com::ClassInfo kClasses[] = {
    {update::kDynDnsCustomClsid, "DynDnsCustom", true, view_common::CreateSettingsView<update::kDynDnsCustomFacts>,
     102},
    {update::kDynDnsStaticClsid, "DynDnsStatic", true, view_common::CreateSettingsView<update::kDynDnsStaticFacts>,
     106},
    {update::kDynDnsDynamicClsid, "DynDnsDynamic", true, view_common::CreateSettingsView<update::kDynDnsDynamicFacts>,
     111},
    {update::kChangeIPClsid, "ChangeIP", true, view_common::CreateSettingsView<update::kChangeIPFacts>, 116},
    {update::kRegFishClsid, "RegFish", true, view_common::CreateSettingsView<update::kRegFishFacts>, 119},
    {update::kEasyDnsClsid, "EasyDns", true, view_common::CreateSettingsView<update::kEasyDnsFacts>, 123},
    {update::kSitelutionsClsid, "Sitelutions", true, view_common::CreateSettingsView<update::kSitelutionsFacts>, 128},
    {update::kDnsWidgeXClsid, "DnsWidgeX", true, view_common::CreateSettingsView<update::kDnsWidgeXFacts>, 131},
    {update::kConstanttimeClsid, "Constanttime", true, view_common::CreateSettingsView<update::kConstanttimeFacts>,
     135},
    {update::kDnsParkClsid, "DnsPark", true, view_common::CreateSettingsView<update::kDnsParkFacts>, 139},
    {update::kZoneEditClsid, "ZoneEdit", true, view_common::CreateSettingsView<update::kZoneEditFacts>, 143},
    {update::kDnsMadeEasyClsid, "DnsMadeEasy", true, view_common::CreateSettingsView<update::kDnsMadeEasyFacts>, 147},
    {update::kGenericClsid, "Generic", true, update::CreateGenericView, 151},
};

// Built on the first call and returned by reference afterwards, so every caller sees the same
// description, holding the library name, the library and application ids and the class table.
const com::ModuleInfo& Module() {
  static const com::ModuleInfo info{update::kLibraryName, plugins::kUpdateLibId, update::kUpdateAppId, kClasses};
  return info;
}

}  // namespace

VELMORA_COM_MODULE(Module())
