// UpdateView.so: the Update plug-in library's view module, which the console loads. Each view is
// one line of kClasses over the facts of its face.

#include "platform/com/module.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/update/update_classes.h"
#include "plugins/update/view/update_views.h"

namespace {

using namespace velmora;

const com::ClassInfo kClasses[] = {
    {update::kDynDnsCustomClsid, "DynDnsCustom", true, update::CreateDynDnsCustomView, 102},
    {update::kDynDnsStaticClsid, "DynDnsStatic", true, update::CreateDynDnsStaticView, 106},
    {update::kDynDnsDynamicClsid, "DynDnsDynamic", true, update::CreateDynDnsDynamicView, 111},
    {update::kChangeIPClsid, "ChangeIP", true, update::CreateChangeIPView, 116},
    {update::kRegFishClsid, "RegFish", true, update::CreateRegFishView, 119},
    {update::kEasyDnsClsid, "EasyDns", true, update::CreateEasyDnsView, 123},
    {update::kSitelutionsClsid, "Sitelutions", true, update::CreateSitelutionsView, 128},
    {update::kDnsWidgeXClsid, "DnsWidgeX", true, update::CreateDnsWidgeXView, 131},
    {update::kConstanttimeClsid, "Constanttime", true, update::CreateConstanttimeView, 135},
    {update::kDnsParkClsid, "DnsPark", true, update::CreateDnsParkView, 139},
    {update::kZoneEditClsid, "ZoneEdit", true, update::CreateZoneEditView, 143},
    {update::kDnsMadeEasyClsid, "DnsMadeEasy", true, update::CreateDnsMadeEasyView, 147},
    {update::kGenericClsid, "Generic", true, update::CreateGenericView, 151},
};

const com::ModuleInfo& Module() {
  static const com::ModuleInfo info{update::kLibraryName, plugins::kUpdateLibId, update::kUpdateAppId, kClasses};
  return info;
}

}  // namespace

VELMORA_COM_MODULE(Module())
