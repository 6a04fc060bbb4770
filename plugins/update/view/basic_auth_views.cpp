// The views of the providers that send Basic credentials: ChangeIP, EasyDNS, ConstantTime,
// DnsPark and ZoneEdit.

#include "plugins/common/plugin_ids.h"
#include "plugins/update/settings/basic_auth_settings.h"
#include "plugins/update/update_classes.h"
#include "plugins/update/view/update_fields.h"
#include "plugins/update/view/update_views.h"

namespace velmora::update {

namespace {

using views::CheckField;
using views::EditField;
using views::FieldKind;
using views::ProviderFacts;

}  // namespace

// The host text goes to the edit beside the chosen radio button.
const views::ProviderFacts<ChangeIPSettings> kChangeIPFacts{
    {"ChangeIP", plugins::kChangeIP, 1, 0, kIChangeIPIid, 1024},
    {{.kind = FieldKind::RadioLabel, .id = "211", .label = "Hostname:", .choice = &ChangeIPSettings::hostMode,
      .value = kChangeIPHostName, .initiallyChecked = true},
     {.kind = FieldKind::Edit, .id = "201", .text = &ChangeIPSettings::host, .onlyWhen = &ChangeIPSettings::hostMode,
      .onlyWhenValue = kChangeIPHostName},
     {.kind = FieldKind::RadioLabel, .id = "212", .label = "Set:", .choice = &ChangeIPSettings::hostMode,
      .value = kChangeIPHostSet},
     {.kind = FieldKind::Digits, .id = "208", .text = &ChangeIPSettings::host, .onlyWhen = &ChangeIPSettings::hostMode,
      .onlyWhenValue = kChangeIPHostSet},
     UserField(&ChangeIPSettings::user), PasswordField(&ChangeIPSettings::password),
     CheckField("204", "Set the hostname as \"offline\".", &ChangeIPSettings::offline),
     CheckField("209", "Use https for account update.", &ChangeIPSettings::https)},
    ReadChangeIPSettings,
    WriteChangeIPSettings};

const views::ProviderFacts<EasyDnsSettings> kEasyDnsFacts{
    {"EasyDNS", plugins::kEasyDns, 1, 0, kIEasyDnsIid, 1024},
    {EditField("201", "Hostname:", &EasyDnsSettings::host),
     EditField("208", "Root domain:", &EasyDnsSettings::rootDomain, FieldKind::Digits),
     {.kind = FieldKind::Digits, .id = "213", .label = "MX handler:", .text = &EasyDnsSettings::mxHandler,
      .initialText = "5"},
     UserField(&EasyDnsSettings::user), PasswordField(&EasyDnsSettings::password),
     CheckField("204", "Set the hostname as \"offline\";", &EasyDnsSettings::offline),
     CheckField("209", "Back MX;", &EasyDnsSettings::backMx), CheckField("210", "Use wildcard.", &EasyDnsSettings::wildcard),
     CheckField("214", "Is affiliate site.", &EasyDnsSettings::affiliate)},
    ReadEasyDnsSettings,
    WriteEasyDnsSettings};

const views::ProviderFacts<ConstanttimeSettings> kConstanttimeFacts{
    {"ConstantTime", plugins::kConstanttime, 1, 0, kIConstanttimeIid, 1024},
    {UserField(&ConstanttimeSettings::user), PasswordField(&ConstanttimeSettings::password)},
    ReadConstanttimeSettings,
    WriteConstanttimeSettings};

const views::ProviderFacts<DnsParkSettings> kDnsParkFacts{
    {"DnsPark", plugins::kDnsPark, 1, 0, kIDnsParkIid, 2048},
    {HostsField(&DnsParkSettings::hosts), CheckField("204", "Set as MX;", &DnsParkSettings::mx),
     EditField("208", "Mail Exchanger Priority:", &DnsParkSettings::mxPriority, FieldKind::Digits),
     UserField(&DnsParkSettings::user), PasswordField(&DnsParkSettings::password)},
    ReadDnsParkSettings,
    WriteDnsParkSettings};

const views::ProviderFacts<ZoneEditSettings> kZoneEditFacts{
    {"ZoneEdit", plugins::kZoneEdit, 1, 0, kIZoneEditIid, 1024},
    {HostsField(&ZoneEditSettings::hosts), UserField(&ZoneEditSettings::user),
     PasswordField(&ZoneEditSettings::password),
     CheckField("204", "Set the hostname as \"offline\";", &ZoneEditSettings::offline),
     CheckField("209", "park the domains.", &ZoneEditSettings::park)},
    ReadZoneEditSettings,
    WriteZoneEditSettings};

}  // namespace velmora::update
