// The views of the Solvane library's plain-HTTP providers (but No-IP's, which has a face of its
// own), stated as facts over their workers' record code.

#include "plugins/solvane/settings/http_provider_settings.h"
#include "plugins/solvane/solvane_classes.h"
#include "plugins/solvane/view/solvane_views.h"
#include "plugins/view_common/settings_view.h"

namespace velmora::solvane {

namespace {

using views::Echo;

const views::ViewFacts<BlrfSettings> kBlrf{
    {"BLRF", plugins::kBLRF, 1, 0, kIBLRFViewIid, 1024},
    {views::TextField("201", "Domain:", &BlrfSettings::domain),
     views::TextField("202", "User hash:", &BlrfSettings::userHash),
     views::TextField("203", "User password:", &BlrfSettings::userPassword)}};

const views::ViewFacts<WwdnsSettings> kWwdns{
    {"WorldWideDNS", plugins::kWWDNS, 1, 0, kIWWDNSViewIid, 1024},
    {views::TextField("201", "Username:", &WwdnsSettings::user),
     views::TextField("202", "Password:", &WwdnsSettings::password, Echo::Hidden),
     views::TextField("203", "Domain:", &WwdnsSettings::domain),
     views::TextField("204", "Subdomain:", &WwdnsSettings::subdomain),
     views::DropDownTextField("206", "Record type:", &WwdnsSettings::recordType, {{"A"}})}};

const views::ViewFacts<DtDnsSettings> kDtDns{
    {"DtDNS", plugins::kDtDNS, 1, 0, kIDtDNSIid, 1024},
    {views::TextField("201", "Hostname:", &DtDnsSettings::host),
     views::TextField("202", "Password:", &DtDnsSettings::password)}};

const views::ViewFacts<StaticClingSettings> kStaticCling{
    {"StaticCling", plugins::kStaticCling, 1, 0, kIStaticClingViewIid, 1024},
    {views::TextField("201", "Username:", &StaticClingSettings::login),
     views::TextField("202", "Password:", &StaticClingSettings::password, Echo::Hidden),
     views::ChoiceField("207", "HTTP update;", &StaticClingSettings::mode, kStaticClingPlain),
     views::ChoiceField("208", "MD5 challenge/response update.", &StaticClingSettings::mode,
                        kStaticClingChallenge)}};

// Edit, "Add", "Delete", list box.
constexpr views::HostListIds kRimuHostList{"201", "211", "212", "209"};

const views::ViewFacts<RimuSettings> kRimu{
    {"Rimuhosting", plugins::kRimu, 1, 0, kIRimuViewIid, 1024},
    {views::HostsField(kRimuHostList, "Hostname:", &RimuSettings::hosts),
     views::TextField("202", "Username:", &RimuSettings::user),
     views::TextField("203", "Password:", &RimuSettings::password, Echo::Hidden)}};

}  // namespace

com::HRESULT CreateBLRFView(const com::Guid& iid, void** out) { return views::CreateSettingsView(kBlrf, iid, out); }
com::HRESULT CreateWWDNSView(const com::Guid& iid, void** out) { return views::CreateSettingsView(kWwdns, iid, out); }
com::HRESULT CreateDtDNSView(const com::Guid& iid, void** out) { return views::CreateSettingsView(kDtDns, iid, out); }
com::HRESULT CreateStaticClingView(const com::Guid& iid, void** out) {
  return views::CreateSettingsView(kStaticCling, iid, out);
}
com::HRESULT CreateRimuView(const com::Guid& iid, void** out) { return views::CreateSettingsView(kRimu, iid, out); }

}  // namespace velmora::solvane
