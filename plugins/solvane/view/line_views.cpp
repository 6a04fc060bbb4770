// The views of the line-protocol providers, 3domain and ODS: three edits each, in the order of
// their records.

#include "plugins/solvane/settings/line_provider_settings.h"
#include "plugins/solvane/solvane_classes.h"
#include "plugins/solvane/view/solvane_views.h"
#include "plugins/view_common/settings_view.h"

namespace velmora::solvane {

namespace {

using view_common::Echo;

// The template argument is given explicitly for each field. Only the password edit, "202", hides
// its text.
const view_common::ViewFacts<DomainSettings> kDomain{
    {"3domain", plugins::kDomain, 1, 0, kIdomainViewIid, 1024},
    {view_common::TextField<DomainSettings>("201", "Username:", &DomainSettings::user),
     view_common::TextField<DomainSettings>("202", "Password:", &DomainSettings::password, Echo::Hidden),
     view_common::TextField<DomainSettings>("203", "Hostname:", &DomainSettings::host)}};

// The order here differs from 3domain's: the host comes first, and the hidden password edit is
// "203".
const view_common::ViewFacts<OdsSettings> kOds{
    {"Open Domain Server (ODS)", plugins::kOds, 1, 0, kIOdsViewIid, 1024},
    {view_common::TextField<OdsSettings>("201", "Hostname:", &OdsSettings::host),
     view_common::TextField<OdsSettings>("202", "Username:", &OdsSettings::user),
     view_common::TextField<OdsSettings>("203", "Password:", &OdsSettings::password, Echo::Hidden)}};

}  // namespace

// Registered in the view module's kClasses as the class behind "domainView".
com::HRESULT CreateDomainView(const com::Guid& iid, void** out) {
  return view_common::CreateSettingsView(kDomain, iid, out);
}
com::HRESULT CreateOdsView(const com::Guid& iid, void** out) { return view_common::CreateSettingsView(kOds, iid, out); }

}  // namespace velmora::solvane
