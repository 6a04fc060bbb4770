// The view of the RFC 2136 provider. The account's user, password and user domain sign the
// update with TSIG: they are the key's name, its base64 secret and its algorithm, which the
// labels' tooltips say.

#include "plugins/brantix/brantix_classes.h"
#include "plugins/brantix/settings/win2000_settings.h"
#include "plugins/brantix/view/brantix_views.h"
#include "plugins/view_common/settings_view.h"

namespace velmora::brantix {

namespace {

using S = Win2000Settings;

const views::ViewFacts<S> kWin2000{
    {"Windows 2000 DNS Server", plugins::kWin2000, 1, 0, kIWin2000Iid, 1024},
    {views::TextField("201", "DNS Server Address:", &S::server),
     views::TextField("202", "Domain name of the record:", &S::recordName),
     views::NumberField("221", "Time to live [sec]:", &S::ttl),
     views::TextField("203", "Username:", &S::user, views::Echo::Shown,
                      "The name of the TSIG key that signs the update"),
     views::TextField("220", "Password:", &S::password, views::Echo::Hidden,
                      "The TSIG key's secret, in base64"),
     views::TextField("216", "User domain:", &S::userDomain, views::Echo::Shown,
                      "The TSIG key's algorithm, such as hmac-sha256 (empty: hmac-sha256)"),
     views::DropDownOptionsField("214", nullptr, &S::options,
                                 {{"Does not attempt secure dynamic updates.", kWin2000SecurityOff},
                                  {"Attempts secure dynamic updates only.", kWin2000SecureOnly}})},
    views::FaceStyle::Framed};

}  // namespace

com::HRESULT CreateWin2000View(const com::Guid& iid, void** out) {
  return views::CreateSettingsView(kWin2000, iid, out);
}

}  // namespace velmora::brantix
