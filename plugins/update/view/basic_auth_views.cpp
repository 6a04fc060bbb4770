// The views of the providers that send Basic credentials: ChangeIP, EasyDNS, ConstantTime,
// DnsPark and ZoneEdit.

#include "plugins/common/plugin_ids.h"
#include "plugins/update/settings/basic_auth_settings.h"
#include "plugins/update/update_classes.h"
#include "plugins/update/view/update_fields.h"
#include "plugins/update/view/update_views.h"

namespace velmora::update {

namespace {

using view_common::CheckField;
using view_common::ControlKind;
using view_common::DigitsField;
using view_common::TextField;

}  // namespace

// The host text goes to the edit beside the chosen radio button.
const view_common::ViewFacts<ChangeIPSettings> kChangeIPFacts{
    {"ChangeIP", plugins::kChangeIP, 1, 0, kIChangeIPIid, 1024},
    {{.kind = ControlKind::ChoiceLabel, .id = "211", .label = "Hostname:", .number = &ChangeIPSettings::hostMode,
      .value = kChangeIPHostName, .initiallyChecked = true},
     {.kind = ControlKind::Text, .id = "201", .text = &ChangeIPSettings::host, .onlyWhen = &ChangeIPSettings::hostMode,
      .onlyWhenValue = kChangeIPHostName},
     {.kind = ControlKind::ChoiceLabel, .id = "212", .label = "Set:", .number = &ChangeIPSettings::hostMode,
      .value = kChangeIPHostSet},
     {.kind = ControlKind::DigitsText, .id = "208", .text = &ChangeIPSettings::host,
      .onlyWhen = &ChangeIPSettings::hostMode, .onlyWhenValue = kChangeIPHostSet},
     UserField(&ChangeIPSettings::user), PasswordField(&ChangeIPSettings::password),
     CheckField("204", "Set the hostname as \"offline\".", &ChangeIPSettings::offline),
     CheckField("209", "Use https for account update.", &ChangeIPSettings::https)},
    kUpdateFaceStyle,
    {ReadChangeIPSettings, WriteChangeIPSettings}};

// EasyDNS edits the host, root domain, MX handler, credentials and four flags. The MX handler edit
// starts out holding "5" through initialText.
const view_common::ViewFacts<EasyDnsSettings> kEasyDnsFacts{
    {"EasyDNS", plugins::kEasyDns, 1, 0, kIEasyDnsIid, 1024},
    {TextField("201", "Hostname:", &EasyDnsSettings::host),
     DigitsField("208", "Root domain:", &EasyDnsSettings::rootDomain),
     {.kind = ControlKind::DigitsText, .id = "213", .label = "MX handler:", .text = &EasyDnsSettings::mxHandler,
      .initialText = "5"},
     UserField(&EasyDnsSettings::user), PasswordField(&EasyDnsSettings::password),
     CheckField("204", "Set the hostname as \"offline\";", &EasyDnsSettings::offline),
     CheckField("209", "Back MX;", &EasyDnsSettings::backMx), CheckField("210", "Use wildcard.", &EasyDnsSettings::wildcard),
     CheckField("214", "Is affiliate site.", &EasyDnsSettings::affiliate)},
    kUpdateFaceStyle,
    {ReadEasyDnsSettings, WriteEasyDnsSettings}};

// ConstantTime's record holds only user and password, so its view has just those two fields.
const view_common::ViewFacts<ConstanttimeSettings> kConstanttimeFacts{
    {"ConstantTime", plugins::kConstanttime, 1, 0, kIConstanttimeIid, 1024},
    {UserField(&ConstanttimeSettings::user), PasswordField(&ConstanttimeSettings::password)},
    kUpdateFaceStyle,
    {ReadConstanttimeSettings, WriteConstanttimeSettings}};

// DnsPark combines a host list, an MX flag and a digits-only MX priority with the credentials. Its
// header number is 2048 where the other views here use 1024.
const view_common::ViewFacts<DnsParkSettings> kDnsParkFacts{
    {"DnsPark", plugins::kDnsPark, 1, 0, kIDnsParkIid, 2048},
    {HostsField(&DnsParkSettings::hosts), CheckField("204", "Set as MX;", &DnsParkSettings::mx),
     DigitsField("208", "Mail Exchanger Priority:", &DnsParkSettings::mxPriority),
     UserField(&DnsParkSettings::user), PasswordField(&DnsParkSettings::password)},
    kUpdateFaceStyle,
    {ReadDnsParkSettings, WriteDnsParkSettings}};

// ZoneEdit edits a host list, the credentials and two flags: offline and park.
const view_common::ViewFacts<ZoneEditSettings> kZoneEditFacts{
    {"ZoneEdit", plugins::kZoneEdit, 1, 0, kIZoneEditIid, 1024},
    {HostsField(&ZoneEditSettings::hosts), UserField(&ZoneEditSettings::user),
     PasswordField(&ZoneEditSettings::password),
     CheckField("204", "Set the hostname as \"offline\";", &ZoneEditSettings::offline),
     CheckField("209", "park the domains.", &ZoneEditSettings::park)},
    kUpdateFaceStyle,
    {ReadZoneEditSettings, WriteZoneEditSettings}};

}  // namespace velmora::update
