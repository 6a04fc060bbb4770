// Brantix.so: the Brantix plug-in library's worker module. Each provider is one line of
// kClasses and one file that defines its worker and its creation function.

#include "platform/com/module.h"
#include "plugins/brantix/brantix_classes.h"
#include "plugins/brantix/worker/dipdns_obj.h"
#include "plugins/brantix/worker/dnsexit_obj.h"
#include "plugins/brantix/worker/dyfi_obj.h"
#include "plugins/brantix/worker/dynam_obj.h"
#include "plugins/brantix/worker/dynup_obj.h"
#include "plugins/brantix/worker/eurodyndns_obj.h"
#include "plugins/brantix/worker/gnudip_objs.h"
#include "plugins/brantix/worker/win2000_obj.h"
#include "plugins/common/plugin_ids.h"

namespace {

using namespace velmora;

// Classes this module can create, grouped by update protocol. Every entry pairs a class id with
// its name and the function that creates it; the third field is false in each entry.
const com::ClassInfo kClasses[] = {
    // Plain HTTP.
    {brantix::kDynamObjClsid, "DynamObj", false, brantix::CreateDynamObj},
    {brantix::kDynupObjClsid, "DynupObj", false, brantix::CreateDynupObj},
    {brantix::kDnsExitClsid, "DnsExit", false, brantix::CreateDnsExit},
    {brantix::kEuroDynDnsObjClsid, "EuroDynDnsObj", false, brantix::CreateEuroDynDnsObj},
    {brantix::kDipDNSObjClsid, "DipDNSObj", false, brantix::CreateDipDNSObj},
    {brantix::kDyFiClsid, "DyFi", false, brantix::CreateDyFi},

    // RFC 2136.
    {brantix::kWin2000ObjClsid, "Win2000Obj", false, brantix::CreateWin2000Obj},

    // GnuDIP.
    {brantix::kGnuDIP2ObjClsid, "GnuDIP2Obj", false, brantix::CreateGnuDIP2Obj},
    {brantix::kGenGnuDIPObjClsid, "GenGnuDIPObj", false, brantix::CreateGenGnuDIPObj},
};

const com::ModuleInfo& Module() {
  // A function-local static is built on the first call, thread-safely, so kClasses and the ids are
  // ready whenever the module is first asked for its info.
  static const com::ModuleInfo info{brantix::kLibraryName, plugins::kBrantixLibId, brantix::kBrantixAppId, kClasses};
  return info;
}

}  // namespace

// Exports the module described by Module().
VELMORA_COM_MODULE(Module())
