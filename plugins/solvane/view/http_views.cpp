// The views of the Solvane library's plain-HTTP providers (but No-IP's, which has a face of its
// own), stated as facts over their workers' record code.

#include "plugins/solvane/settings/http_provider_settings.h"
#include "plugins/solvane/solvane_classes.h"
#include "plugins/solvane/view/solvane_views.h"
#include "plugins/view_common/settings_view.h"

namespace velmora::solvane {

namespace {

using view_common::Echo;

// The description holds the name shown, the plug-in id, the interface and a 1024-byte record size
// (No-IP's view needs 2048). Each field binds a control id to a settings member. None of BLRF's
// edits hides its text, so the tests expect no hidden control here.
const view_common::ViewFacts<BlrfSettings> kBlrf{
    {"BLRF", plugins::kBLRF, 1, 0, kIBLRFViewIid, 1024},
    {view_common::TextField("201", "Domain:", &BlrfSettings::domain),
     view_common::TextField("202", "User hash:", &BlrfSettings::userHash),
     view_common::TextField("203", "User password:", &BlrfSettings::userPassword)}};

// The drop-down has the single row "A". A record with type "a" selects it, because the first row
// that begins with the stored type is taken without regard to case. If no row is chosen, the
// record stores an empty type.
const view_common::ViewFacts<WwdnsSettings> kWwdns{
    {"WorldWideDNS", plugins::kWWDNS, 1, 0, kIWWDNSViewIid, 1024},
    {view_common::TextField("201", "Username:", &WwdnsSettings::user),
     view_common::TextField("202", "Password:", &WwdnsSettings::password, Echo::Hidden),
     view_common::TextField("203", "Domain:", &WwdnsSettings::domain),
     view_common::TextField("204", "Subdomain:", &WwdnsSettings::subdomain),
     view_common::DropDownTextField("206", "Record type:", &WwdnsSettings::recordType, {{"A"}})}};

const view_common::ViewFacts<DtDnsSettings> kDtDns{
    {"DtDNS", plugins::kDtDNS, 1, 0, kIDtDNSIid, 1024},
    {view_common::TextField("201", "Hostname:", &DtDnsSettings::host),
     view_common::TextField("202", "Password:", &DtDnsSettings::password)}};

// Both radio buttons write the same member: "207" stores kStaticClingPlain and "208" stores
// kStaticClingChallenge. A record holding any other mode, such as 0 or 3, checks neither button,
// and the face then writes the plain mode, as it does when no button was clicked.
const view_common::ViewFacts<StaticClingSettings> kStaticCling{
    {"StaticCling", plugins::kStaticCling, 1, 0, kIStaticClingViewIid, 1024},
    {view_common::TextField("201", "Username:", &StaticClingSettings::login),
     view_common::TextField("202", "Password:", &StaticClingSettings::password, Echo::Hidden),
     view_common::ChoiceField("207", "HTTP update;", &StaticClingSettings::mode, kStaticClingPlain),
     view_common::ChoiceField("208", "MD5 challenge/response update.", &StaticClingSettings::mode,
                        kStaticClingChallenge)}};

// Edit, "Add", "Delete", list box.
constexpr view_common::HostListIds kRimuHostList{"201", "211", "212", "209"};

const view_common::ViewFacts<RimuSettings> kRimu{
    {"Rimuhosting", plugins::kRimu, 1, 0, kIRimuViewIid, 1024},
    {view_common::HostsField(kRimuHostList, "Hostname:", &RimuSettings::hosts),
     view_common::TextField("202", "Username:", &RimuSettings::user),
     view_common::TextField("203", "Password:", &RimuSettings::password, Echo::Hidden)}};

}  // namespace

// Each creation function hands its facts to CreateSettingsView. The view module's kClasses row
// points at it.
com::HRESULT CreateBLRFView(const com::Guid& iid, void** out) {
  return view_common::CreateSettingsView(kBlrf, iid, out);
}
com::HRESULT CreateWWDNSView(const com::Guid& iid, void** out) {
  return view_common::CreateSettingsView(kWwdns, iid, out);
}
com::HRESULT CreateDtDNSView(const com::Guid& iid, void** out) {
  return view_common::CreateSettingsView(kDtDns, iid, out);
}
com::HRESULT CreateStaticClingView(const com::Guid& iid, void** out) {
  return view_common::CreateSettingsView(kStaticCling, iid, out);
}
com::HRESULT CreateRimuView(const com::Guid& iid, void** out) {
  return view_common::CreateSettingsView(kRimu, iid, out);
}

}  // namespace velmora::solvane
