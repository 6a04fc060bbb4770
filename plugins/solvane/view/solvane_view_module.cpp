// SolvaneView.so: the Solvane plug-in library's view module, which the console loads. Each view
// is one line of kClasses over its facts.

#include "platform/com/module.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/solvane/solvane_classes.h"
#include "plugins/solvane/view/solvane_views.h"

namespace {

using namespace velmora;

const com::ClassInfo kClasses[] = {
    {solvane::kBLRFViewClsid, "BLRFView", true, solvane::CreateBLRFView, 106},
    {solvane::kWWDNSViewClsid, "WWDNSView", true, solvane::CreateWWDNSView, 103},
    {solvane::kDtDNSClsid, "DtDNS", true, solvane::CreateDtDNSView, 118},
    {solvane::kStaticClingViewClsid, "StaticClingView", true, solvane::CreateStaticClingView, 110},
    {solvane::kdomainViewClsid, "domainView", true, solvane::CreateDomainView, 115},
    {solvane::kNoIPClsid, "NoIP", true, solvane::CreateNoIPView, 122},
    {solvane::kRimuViewClsid, "RimuView", true, solvane::CreateRimuView, 127},
    {solvane::kOdsViewClsid, "OdsView", true, solvane::CreateOdsView, 131},
};

const com::ModuleInfo& Module() {
  static const com::ModuleInfo info{solvane::kLibraryName, plugins::kSolvaneLibId, solvane::kSolvaneAppId, kClasses};
  return info;
}

}  // namespace

VELMORA_COM_MODULE(Module())
