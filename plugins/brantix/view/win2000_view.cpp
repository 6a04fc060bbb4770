// The view of the RFC 2136 provider. The account's user, password and user domain sign the
// update with TSIG: they are the key's name, its base64 secret and its algorithm, which the
// labels' tooltips say.

#include "plugins/brantix/brantix_classes.h"
#include "plugins/brantix/settings/win2000_settings.h"
#include "plugins/brantix/view/brantix_views.h"
#include "plugins/common/value_ranges.h"
#include "plugins/view_common/settings_view.h"

namespace velmora::brantix {

namespace {

using S = Win2000Settings;

const view_common::ViewFacts<S> kWin2000{
    {"Windows 2000 DNS Server", plugins::kWin2000, 1, 0, kIWin2000Iid, 1024},
    {view_common::TextField("201", "DNS Server Address:", &S::server),
     view_common::TextField("202", "Domain name of the record:", &S::recordName),
     view_common::NumberField("221", "Time to live [sec]:", &S::ttl, plugins::kTtlSecondsRange),
     view_common::TextField("203", "Username:", &S::user, view_common::Echo::Shown,
                      "The name of the TSIG key that signs the update"),
     view_common::TextField("220", "Password:", &S::password, view_common::Echo::Hidden,
                      "The TSIG key's secret, in base64"),
     view_common::TextField("216", "User domain:", &S::userDomain, view_common::Echo::Shown,
                      "The TSIG key's algorithm, such as hmac-sha256 (empty: hmac-sha256)"),
     view_common::DropDownOptionsField("214", nullptr, &S::options,
                                 {{"Does not attempt secure dynamic updates.", kWin2000SecurityOff},
                                  {"Attempts secure dynamic updates only.", kWin2000SecureOnly}})},
    view_common::FaceStyle::Framed};

}  // namespace

com::HRESULT CreateWin2000View(const com::Guid& iid, void** out) {
  return view_common::CreateSettingsView(kWin2000, iid, out);
}

}  // namespace velmora::brantix
