// Source.so: the Source plug-in library's worker module. Each class is one line of kClasses and
// one file that defines its creation function.

#include "platform/com/module.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/source/source_classes.h"
#include "plugins/source/worker/local_obj.h"
#include "plugins/source/worker/remote_obj.h"
#include "plugins/source/worker/snmp_obj.h"

namespace {

using namespace velmora;

const com::ClassInfo kClasses[] = {
    {source::kRemoteObjClsid, "RemoteObj", false, source::CreateRemoteObj},
    {source::kLocalObjClsid, "LocalObj", false, source::CreateLocalObj},
    {source::kSnmpObjClsid, "SNMPObj", false, source::CreateSNMPObj},
};

const com::ModuleInfo& Module() {
  static const com::ModuleInfo info{source::kLibraryName, plugins::kSourceLibId, source::kSourceAppId, kClasses};
  return info;
}

}  // namespace

VELMORA_COM_MODULE(Module())
