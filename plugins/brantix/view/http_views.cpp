// The views of the Brantix library's plain-HTTP providers, stated as facts over their workers'
// record code.

#include "plugins/brantix/brantix_classes.h"
#include "plugins/brantix/settings/http_provider_settings.h"
#include "plugins/brantix/view/brantix_views.h"
#include "plugins/view_common/settings_view.h"

namespace velmora::brantix {

namespace {

using views::Echo;

// Edit, "Add", "Delete", list box of the host-list views.
constexpr views::HostListIds kHostList{"201", "204", "205", "206"};

const views::ViewFacts<DynamSettings> kDynam{
    {"Dynam", plugins::kDynam, 1, 0, kIDynamIid, 1024},
    {views::TextField("201", "Hostname:", &DynamSettings::host),
     views::TextField("202", "Username:", &DynamSettings::user),
     views::TextField("203", "Password:", &DynamSettings::password, Echo::Hidden)}};

const views::ViewFacts<DynupSettings> kDynup{
    {"Dynup", plugins::kDynup, 1, 0, kIDynupIid, 1024},
    {views::TextField("201", "Hostname:", &DynupSettings::host),
     views::TextField("203", "Password:", &DynupSettings::password, Echo::Hidden)}};

const views::ViewFacts<DnsExitSettings> kDnsExit{
    {"DnsExit", plugins::kDnsExit, 1, 0, kIDnsExitViewIid, 1024},
    {views::TextField("201", "Hostname:", &DnsExitSettings::host),
     views::TextField("202", "Username:", &DnsExitSettings::user),
     views::TextField("203", "Password:", &DnsExitSettings::password, Echo::Hidden)}};

const views::ViewFacts<EuroDynDnsSettings> kEuroDynDns{
    {"EuroDynDns", plugins::kEuroDynDns, 1, 0, kIEuroDynDnsIid, 1024},
    {views::HostsField(kHostList, "Hostname:", &EuroDynDnsSettings::hosts),
     views::TextField("202", "Username:", &EuroDynDnsSettings::user),
     views::TextField("203", "Password:", &EuroDynDnsSettings::password, Echo::Hidden)}};

const views::ViewFacts<DipDnsSettings> kDipDns{
    {"DipDNS Network", plugins::kDipDNS, 1, 0, kIDipDNSIid, 1024},
    {views::HostsField(kHostList, "Hostname:", &DipDnsSettings::hosts),
     views::TextField("202", "Key:", &DipDnsSettings::key)}};

const views::ViewFacts<DyFiSettings> kDyFi{
    {"DyFi - Dynamic DNS for Finnish users", plugins::kDyFi, 1, 0, kIDyFiViewIid, 1024},
    {views::HostsField(kHostList, "Hostname:", &DyFiSettings::hosts),
     views::TextField("202", "Username:", &DyFiSettings::user),
     views::TextField("203", "Password:", &DyFiSettings::password, Echo::Hidden),
     views::CheckField("219", "Set as offline:", &DyFiSettings::offline)}};

}  // namespace

com::HRESULT CreateDynamView(const com::Guid& iid, void** out) { return views::CreateSettingsView(kDynam, iid, out); }
com::HRESULT CreateDynupView(const com::Guid& iid, void** out) { return views::CreateSettingsView(kDynup, iid, out); }
com::HRESULT CreateDnsExitView(const com::Guid& iid, void** out) {
  return views::CreateSettingsView(kDnsExit, iid, out);
}
com::HRESULT CreateEuroDynDnsView(const com::Guid& iid, void** out) {
  return views::CreateSettingsView(kEuroDynDns, iid, out);
}
com::HRESULT CreateDipDNSView(const com::Guid& iid, void** out) { return views::CreateSettingsView(kDipDns, iid, out); }
com::HRESULT CreateDyFiView(const com::Guid& iid, void** out) { return views::CreateSettingsView(kDyFi, iid, out); }

}  // namespace velmora::brantix
