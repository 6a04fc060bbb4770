// The views of the line-protocol providers, 3domain and ODS: three edits each, in the order of
// their records.

#include "plugins/solvane/settings/line_provider_settings.h"
#include "plugins/solvane/solvane_classes.h"
#include "plugins/solvane/view/solvane_views.h"
#include "plugins/view_common/settings_view.h"

namespace velmora::solvane {

namespace {

using views::Echo;

const views::ViewFacts<DomainSettings> kDomain{
    {"3domain", plugins::kDomain, 1, 0, kIdomainViewIid, 1024},
    {views::TextField<DomainSettings>("201", "Username:", &DomainSettings::user),
     views::TextField<DomainSettings>("202", "Password:", &DomainSettings::password, Echo::Hidden),
     views::TextField<DomainSettings>("203", "Hostname:", &DomainSettings::host)}};

const views::ViewFacts<OdsSettings> kOds{
    {"Open Domain Server (ODS)", plugins::kOds, 1, 0, kIOdsViewIid, 1024},
    {views::TextField<OdsSettings>("201", "Hostname:", &OdsSettings::host),
     views::TextField<OdsSettings>("202", "Username:", &OdsSettings::user),
     views::TextField<OdsSettings>("203", "Password:", &OdsSettings::password, Echo::Hidden)}};

}  // namespace

com::HRESULT CreateDomainView(const com::Guid& iid, void** out) { return views::CreateSettingsView(kDomain, iid, out); }
com::HRESULT CreateOdsView(const com::Guid& iid, void** out) { return views::CreateSettingsView(kOds, iid, out); }

}  // namespace velmora::solvane
