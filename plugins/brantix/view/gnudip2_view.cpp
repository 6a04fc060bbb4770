// The view of the GnuDIP provider with its fixed server: the domain is typed into a drop-down
// that has no rows.

#include "plugins/brantix/brantix_classes.h"
#include "plugins/brantix/settings/gnudip_settings.h"
#include "plugins/brantix/view/brantix_views.h"
#include "plugins/view_common/settings_view.h"

namespace velmora::brantix {

namespace {

const view_common::ViewFacts<GnuDip2Settings> kGnuDip2{
    {"LinuxRC Network", plugins::kGnuDIP2, 1, 0, kIGnuDIP2ViewIid, 1024},
    {view_common::TextField("201", "Username\\Hostname:", &GnuDip2Settings::user),
     view_common::EditableComboField("214", "Domain name:", &GnuDip2Settings::domain),
     view_common::TextField("202", "Password:", &GnuDip2Settings::password, view_common::Echo::Hidden)}};

}  // namespace

com::HRESULT CreateGnuDIP2View(const com::Guid& iid, void** out) {
  return view_common::CreateSettingsView(kGnuDip2, iid, out);
}

}  // namespace velmora::brantix
