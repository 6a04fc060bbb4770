// BrantixView.so: the Brantix plug-in library's view module, which the console loads. Each view
// is one line of kClasses over its facts.

#include "platform/com/module.h"
#include "plugins/brantix/brantix_classes.h"
#include "plugins/brantix/view/brantix_views.h"
#include "plugins/common/plugin_ids.h"

namespace {

using namespace velmora;

// Nine entries in the same order as the test's expected descriptions. The test expects each class
// under "Brantix." followed by the name given here, and expects the last number to follow the
// module name, as in "BrantixView.so, 102" for Dynam.
const com::ClassInfo kClasses[] = {
    {brantix::kDynamClsid, "Dynam", true, brantix::CreateDynamView, 102},
    {brantix::kDynupClsid, "Dynup", true, brantix::CreateDynupView, 106},
    {brantix::kDnsExitViewClsid, "DnsExitView", true, brantix::CreateDnsExitView, 111},
    {brantix::kEuroDynDnsClsid, "EuroDynDns", true, brantix::CreateEuroDynDnsView, 115},
    {brantix::kWin2000Clsid, "Win2000", true, brantix::CreateWin2000View, 119},
    {brantix::kGnuDIP2ViewClsid, "GnuDIP2View", true, brantix::CreateGnuDIP2View, 124},
    {brantix::kGenGnuDIPViewClsid, "GenGnuDIPView", true, brantix::CreateGenGnuDIPView, 128},
    {brantix::kDipDNSClsid, "DipDNS", true, brantix::CreateDipDNSView, 134},
    {brantix::kDyFiViewClsid, "DyFiView", true, brantix::CreateDyFiView, 138},
};

// A function-local static, so the ModuleInfo is built once, on the first call, and every later
// call returns that same object with the library name, library id, app id and class table.
const com::ModuleInfo& Module() {
  static const com::ModuleInfo info{brantix::kLibraryName, plugins::kBrantixLibId, brantix::kBrantixAppId, kClasses};
  return info;
}

}  // namespace

// The module hands the single ModuleInfo from Module() to the macro.
VELMORA_COM_MODULE(Module())
