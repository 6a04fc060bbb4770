// SourceView.so: the Source plug-in library's view module, which the console loads. Each view is
// one line of kClasses and one file that builds its face.

#include "platform/com/module.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/source/source_classes.h"
#include "plugins/source/view/local_view.h"
#include "plugins/source/view/remote_view.h"
#include "plugins/source/view/snmp_view.h"

namespace {

using namespace velmora;

const com::ClassInfo kClasses[] = {
    {source::kRemoteClsid, "Remote", true, source::CreateRemoteView, 102},
    {source::kLocalClsid, "Local", true, source::CreateLocalView, 106},
    {source::kSnmpViewClsid, "SNMPView", true, source::CreateSnmpView, 110},
};

const com::ModuleInfo& Module() {
  static const com::ModuleInfo info{source::kLibraryName, plugins::kSourceLibId, source::kSourceAppId, kClasses};
  return info;
}

}  // namespace

VELMORA_COM_MODULE(Module())
