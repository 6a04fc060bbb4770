#pragma once
// The settings records of the providers that send Basic credentials (ChangeIP, EasyDNS,
// ConstantTime, DnsPark, ZoneEdit), shared by their workers and views. Flags are u32, set only
// by 1; host lists a u32 count and their texts.
//
//   ChangeIP (texts without zero): https flag, host mode (u32), host text (only when the mode is
//     above 0), offline flag, user, password
//   EasyDNS (texts with zero counted and stored): host name, root domain, MX handler, user,
//     password, offline flag, back-MX flag, wildcard flag, affiliate flag
//   ConstantTime (texts with zero): user, password
//   DnsPark (texts without zero): host list, MX flag, MX priority, user, password
//   ZoneEdit (texts with zero): host list, user, password, offline flag, park flag
//
// Each Read fills its settings and returns false when the record ends before its last field.

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/common/settings_record.h"

namespace velmora::update {

enum ChangeIPHostMode : uint32_t { kChangeIPNoHost = 0, kChangeIPHostName = 1, kChangeIPHostSet = 2 };

struct ChangeIPSettings {
  bool https = false;
  uint32_t hostMode = kChangeIPNoHost;
  std::string host;  // a host name (mode 1) or a set number (mode 2)
  bool offline = false;
  std::string user;
  std::string password;

  bool operator==(const ChangeIPSettings&) const = default;
};
bool ReadChangeIPSettings(plugins::SettingsReader& record, ChangeIPSettings& settings);
void WriteChangeIPSettings(plugins::SettingsWriter& record, const ChangeIPSettings& settings);

struct EasyDnsSettings {
  std::string host;
  std::string rootDomain;
  std::string mxHandler;
  std::string user;
  std::string password;
  bool offline = false;
  bool backMx = false;
  bool wildcard = false;
  bool affiliate = false;

  bool operator==(const EasyDnsSettings&) const = default;
};
bool ReadEasyDnsSettings(plugins::SettingsReader& record, EasyDnsSettings& settings);
void WriteEasyDnsSettings(plugins::SettingsWriter& record, const EasyDnsSettings& settings);

struct ConstanttimeSettings {
  std::string user;
  std::string password;

  bool operator==(const ConstanttimeSettings&) const = default;
};
bool ReadConstanttimeSettings(plugins::SettingsReader& record, ConstanttimeSettings& settings);
void WriteConstanttimeSettings(plugins::SettingsWriter& record, const ConstanttimeSettings& settings);

struct DnsParkSettings {
  std::vector<std::string> hosts;
  bool mx = false;
  std::string mxPriority;
  std::string user;
  std::string password;

  bool operator==(const DnsParkSettings&) const = default;
};
bool ReadDnsParkSettings(plugins::SettingsReader& record, DnsParkSettings& settings);
void WriteDnsParkSettings(plugins::SettingsWriter& record, const DnsParkSettings& settings);

struct ZoneEditSettings {
  std::vector<std::string> hosts;
  std::string user;
  std::string password;
  bool offline = false;
  bool park = false;

  bool operator==(const ZoneEditSettings&) const = default;
};
bool ReadZoneEditSettings(plugins::SettingsReader& record, ZoneEditSettings& settings);
void WriteZoneEditSettings(plugins::SettingsWriter& record, const ZoneEditSettings& settings);

}  // namespace velmora::update
