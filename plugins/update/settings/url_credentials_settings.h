#pragma once
// The settings records of the providers that carry the credentials in the update URL (RegFish,
// Sitelutions, DnsWidge, DnsMadeEasy), shared by their workers and views. Flags are u32, set
// only by 1; id lists a u32 count and their texts.
//
//   RegFish (texts with zero counted and stored): host name, authentication type (u32), for
//     type 1 user and password, for type 2 the token, for other types nothing; force-host flag,
//     MX-generation flag, https flag
//   Sitelutions (texts with zero): id list, user, password, TTL, https flag
//   DnsWidge (texts with zero): id list, user, password, https flag
//   DnsMadeEasy (texts without zero): user, password, id list
//
// Each Read fills its settings and returns false when the record ends before its last field.

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/common/settings_record.h"

namespace velmora::update {

enum RegFishAuthentication : uint32_t { kRegFishNoAuthentication = 0, kRegFishStandard = 1, kRegFishSecure = 2 };

struct RegFishSettings {
  std::string host;
  uint32_t authentication = kRegFishNoAuthentication;
  std::string user;      // standard authentication
  std::string password;  // standard authentication
  std::string token;     // secure authentication
  bool forceHost = false;
  bool mxGeneration = false;
  bool https = false;

  bool operator==(const RegFishSettings&) const = default;
};
bool ReadRegFishSettings(plugins::SettingsReader& record, RegFishSettings& settings);
void WriteRegFishSettings(plugins::SettingsWriter& record, const RegFishSettings& settings);

// Sitelutions (with a TTL) and DnsWidge (without).
struct IdListSettings {
  std::vector<std::string> ids;
  std::string user;
  std::string password;
  std::string ttl;  // where the provider has one
  bool https = false;

  bool operator==(const IdListSettings&) const = default;
};
bool ReadIdListSettings(plugins::SettingsReader& record, bool hasTtl, IdListSettings& settings);
void WriteIdListSettings(plugins::SettingsWriter& record, bool hasTtl, const IdListSettings& settings);

struct DnsMadeEasySettings {
  std::string user;
  std::string password;
  std::vector<std::string> ids;

  bool operator==(const DnsMadeEasySettings&) const = default;
};
bool ReadDnsMadeEasySettings(plugins::SettingsReader& record, DnsMadeEasySettings& settings);
void WriteDnsMadeEasySettings(plugins::SettingsWriter& record, const DnsMadeEasySettings& settings);

}  // namespace velmora::update
