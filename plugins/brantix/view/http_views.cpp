// The views of the Brantix library's plain-HTTP providers, stated as facts over their workers'
// record code.

#include "plugins/brantix/brantix_classes.h"
#include "plugins/brantix/settings/http_provider_settings.h"
#include "plugins/brantix/view/brantix_views.h"
#include "plugins/view_common/settings_view.h"

namespace velmora::brantix {

namespace {

using view_common::Echo;

// Edit, "Add", "Delete", list box of the host-list views.
constexpr view_common::HostListIds kHostList{"201", "204", "205", "206"};

// Ids 201–203 are the edits the tests type into; the password edit hides its text.
const view_common::ViewFacts<DynamSettings> kDynam{
    {"Dynam", plugins::kDynam, 1, 0, kIDynamIid, 1024},
    {view_common::TextField("201", "Hostname:", &DynamSettings::host),
     view_common::TextField("202", "Username:", &DynamSettings::user),
     view_common::TextField("203", "Password:", &DynamSettings::password, Echo::Hidden)}};

// Dynup has no user field and keeps the password at id 203, so the ids skip 202.
const view_common::ViewFacts<DynupSettings> kDynup{
    {"Dynup", plugins::kDynup, 1, 0, kIDynupIid, 1024},
    {view_common::TextField("201", "Hostname:", &DynupSettings::host),
     view_common::TextField("203", "Password:", &DynupSettings::password, Echo::Hidden)}};

// DnsExit shares Dynam's record type and fields, but has its own name and interface id.
const view_common::ViewFacts<DnsExitSettings> kDnsExit{
    {"DnsExit", plugins::kDnsExit, 1, 0, kIDnsExitViewIid, 1024},
    {view_common::TextField("201", "Hostname:", &DnsExitSettings::host),
     view_common::TextField("202", "Username:", &DnsExitSettings::user),
     view_common::TextField("203", "Password:", &DnsExitSettings::password, Echo::Hidden)}};

// From the tests: Add with an empty edit adds nothing, the list stays sorted and keeps duplicates,
// and choosing a row copies its host into edit 201. Adding b, A, c and b gives A, b, b, c;
// deleting row 3 leaves A, b, b.
const view_common::ViewFacts<EuroDynDnsSettings> kEuroDynDns{
    {"EuroDynDns", plugins::kEuroDynDns, 1, 0, kIEuroDynDnsIid, 1024},
    {view_common::HostsField(kHostList, "Hostname:", &EuroDynDnsSettings::hosts),
     view_common::TextField("202", "Username:", &EuroDynDnsSettings::user),
     view_common::TextField("203", "Password:", &EuroDynDnsSettings::password, Echo::Hidden)}};

// DipDNS shows its key as plain text and has no hidden field.
const view_common::ViewFacts<DipDnsSettings> kDipDns{
    {"DipDNS Network", plugins::kDipDNS, 1, 0, kIDipDNSIid, 1024},
    {view_common::HostsField(kHostList, "Hostname:", &DipDnsSettings::hosts),
     view_common::TextField("202", "Key:", &DipDnsSettings::key)}};

// Clicking check box 219 sets the record's offline flag to 1.
const view_common::ViewFacts<DyFiSettings> kDyFi{
    {"DyFi - Dynamic DNS for Finnish users", plugins::kDyFi, 1, 0, kIDyFiViewIid, 1024},
    {view_common::HostsField(kHostList, "Hostname:", &DyFiSettings::hosts),
     view_common::TextField("202", "Username:", &DyFiSettings::user),
     view_common::TextField("203", "Password:", &DyFiSettings::password, Echo::Hidden),
     view_common::CheckField("219", "Set as offline:", &DyFiSettings::offline)}};

}  // namespace

// Each creation function hands its facts table to CreateSettingsView, which builds the view for
// the requested interface.
com::HRESULT CreateDynamView(const com::Guid& iid, void** out) {
  return view_common::CreateSettingsView(kDynam, iid, out);
}
com::HRESULT CreateDynupView(const com::Guid& iid, void** out) {
  return view_common::CreateSettingsView(kDynup, iid, out);
}
com::HRESULT CreateDnsExitView(const com::Guid& iid, void** out) {
  return view_common::CreateSettingsView(kDnsExit, iid, out);
}
com::HRESULT CreateEuroDynDnsView(const com::Guid& iid, void** out) {
  return view_common::CreateSettingsView(kEuroDynDns, iid, out);
}
com::HRESULT CreateDipDNSView(const com::Guid& iid, void** out) {
  return view_common::CreateSettingsView(kDipDns, iid, out);
}
com::HRESULT CreateDyFiView(const com::Guid& iid, void** out) {
  return view_common::CreateSettingsView(kDyFi, iid, out);
}

}  // namespace velmora::brantix
