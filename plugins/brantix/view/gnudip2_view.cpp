// The view of the GnuDIP provider with its fixed server: the domain is typed into a drop-down
// that has no rows.

#include "plugins/brantix/brantix_classes.h"
#include "plugins/brantix/settings/gnudip_settings.h"
#include "plugins/brantix/view/brantix_views.h"
#include "plugins/view_common/settings_view.h"

namespace velmora::brantix {

namespace {

const views::ViewFacts<GnuDip2Settings> kGnuDip2{
    {"LinuxRC Network", plugins::kGnuDIP2, 1, 0, kIGnuDIP2ViewIid, 1024},
    {views::TextField("201", "Username\\Hostname:", &GnuDip2Settings::user),
     views::EditableComboField("214", "Domain name:", &GnuDip2Settings::domain),
     views::TextField("202", "Password:", &GnuDip2Settings::password, views::Echo::Hidden)}};

}  // namespace

com::HRESULT CreateGnuDIP2View(const com::Guid& iid, void** out) {
  return views::CreateSettingsView(kGnuDip2, iid, out);
}

}  // namespace velmora::brantix
