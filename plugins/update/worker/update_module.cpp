// Update.so: the Update plug-in library's worker module. Each provider is one line of kClasses
// and one file that defines its worker and its creation function.

#include "platform/com/module.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/update/update_classes.h"
#include "plugins/update/worker/dyndns_obj.h"

namespace {

using namespace velmora;

const com::ClassInfo kClasses[] = {
    {update::kDynDnsCustomObjClsid, "DynDnsCustomObj", false, update::CreateDynDnsCustomObj},
    {update::kDynDnsStaticObjClsid, "DynDnsStaticObj", false, update::CreateDynDnsStaticObj},
    {update::kDynDnsDynamicObjClsid, "DynDnsDynamicObj", false, update::CreateDynDnsDynamicObj},
};

const com::ModuleInfo& Module() {
  static const com::ModuleInfo info{update::kLibraryName, plugins::kUpdateLibId, update::kUpdateAppId, kClasses};
  return info;
}

}  // namespace

VELMORA_COM_MODULE(Module())
