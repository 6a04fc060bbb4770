// Update.so: the Update plug-in library's worker module. Each provider is one line of kClasses
// and one file that defines its worker and its creation function.

#include "platform/com/module.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/update/update_classes.h"
#include "plugins/update/worker/changeip_obj.h"
#include "plugins/update/worker/constanttime_obj.h"
#include "plugins/update/worker/dnsmadeeasy_obj.h"
#include "plugins/update/worker/dnspark_obj.h"
#include "plugins/update/worker/dnswidge_obj.h"
#include "plugins/update/worker/dyndns_obj.h"
#include "plugins/update/worker/easydns_obj.h"
#include "plugins/update/worker/generic_obj.h"
#include "plugins/update/worker/regfish_obj.h"
#include "plugins/update/worker/sitelutions_obj.h"
#include "plugins/update/worker/zoneedit_obj.h"

namespace {

using namespace velmora;

// One row per worker class: its class id, its name, a flag that is false in every row, and the
// function that creates it. Adding a provider means adding a row here and including its header
// above.
const com::ClassInfo kClasses[] = {
    {update::kDynDnsCustomObjClsid, "DynDnsCustomObj", false, update::CreateDynDnsCustomObj},
    {update::kDynDnsStaticObjClsid, "DynDnsStaticObj", false, update::CreateDynDnsStaticObj},
    {update::kDynDnsDynamicObjClsid, "DynDnsDynamicObj", false, update::CreateDynDnsDynamicObj},
    {update::kChangeIPObjClsid, "ChangeIPObj", false, update::CreateChangeIPObj},
    {update::kRegFishObjClsid, "RegFishObj", false, update::CreateRegFishObj},
    {update::kEasyDnsObjClsid, "EasyDnsObj", false, update::CreateEasyDnsObj},
    {update::kSitelutionsObjClsid, "SitelutionsObj", false, update::CreateSitelutionsObj},
    {update::kDnsWidgeClsid, "DnsWidge", false, update::CreateDnsWidge},
    {update::kConstanttimeObjClsid, "ConstanttimeObj", false, update::CreateConstanttimeObj},
    {update::kDnsParkObjClsid, "DnsParkObj", false, update::CreateDnsParkObj},
    {update::kZoneEditObjClsid, "ZoneEditObj", false, update::CreateZoneEditObj},
    {update::kDnsMadeEasyObjClsid, "DnsMadeEasyObj", false, update::CreateDnsMadeEasyObj},
    {update::kGenericObjClsid, "GenericObj", false, update::CreateGenericObj},
};

// A function-local static is built on the first call only, and every later call returns that same
// object.
const com::ModuleInfo& Module() {
  // Ties the library's name, the plug-in library id and the application id to the class table.
  static const com::ModuleInfo info{update::kLibraryName, plugins::kUpdateLibId, update::kUpdateAppId, kClasses};
  return info;
}

}  // namespace

// kClasses lives in an unnamed namespace, so code outside this file reaches it only through the
// description handed to this macro.
VELMORA_COM_MODULE(Module())
