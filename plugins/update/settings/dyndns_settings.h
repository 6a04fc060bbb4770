#pragma once
// The settings records of the three DynDns providers (custom, static and dynamic DNS accounts),
// shared by their workers and views.
//
// Records (texts as a u32 length and the bytes without a zero; a host list as a u32 count and
// its texts; flags as u32, set only by 1):
//   Custom:  https flag, host list, offline flag, user, password
//   Static:  https flag, host list, mail exchanger, back-MX flag, wildcard flag, user, password
//   Dynamic: https flag, host list, mail exchanger, back-MX flag, wildcard flag, offline flag,
//            user, password

#include <string>
#include <vector>

#include "plugins/common/settings_record.h"

namespace velmora::update {

enum class DynDnsSystem { Custom, Static, Dynamic };

struct DynDnsSettings {
  bool https = false;
  std::vector<std::string> hosts;
  std::string mailExchanger;  // static and dynamic
  bool backMx = false;        // static and dynamic
  bool wildcard = false;      // static and dynamic
  bool offline = false;       // custom and dynamic
  std::string user;
  std::string password;

  bool operator==(const DynDnsSettings&) const = default;
};

bool DynDnsHasMailExchanger(DynDnsSystem system);
bool DynDnsHasOffline(DynDnsSystem system);

// Reads the record of `system`; false when it ends before its last field.
bool ReadDynDnsSettings(plugins::SettingsReader& record, DynDnsSystem system, DynDnsSettings& settings);
void WriteDynDnsSettings(plugins::SettingsWriter& record, DynDnsSystem system, const DynDnsSettings& settings);

}  // namespace velmora::update
