#pragma once
// The settings record of the Generic provider, shared by its worker and its view, in this order:
//   host list   u32 count, then per host a u32 length counting a terminating zero and the bytes
//               with the zero
//   user, password, update URL
//               each a u32 length counting the zero and the bytes with the zero
//   Basic flag  u32, 1: Basic credentials in a header
//   token line  u32 length and the bytes, no zero
//   reply rules u32 count, then per rule a u32 length and the bytes, no zero

#include <string>
#include <vector>

#include "plugins/common/settings_record.h"

namespace velmora::update {

struct GenericSettings {
  std::vector<std::string> hosts;
  std::string user;
  std::string password;
  std::string url;
  bool basic = false;
  std::string token;
  std::vector<std::string> rules;  // "pattern=status word"

  bool operator==(const GenericSettings&) const = default;
};

// False when the record ends before its last field.
bool ReadGenericSettings(plugins::SettingsReader& record, GenericSettings& settings);
void WriteGenericSettings(plugins::SettingsWriter& record, const GenericSettings& settings);

}  // namespace velmora::update
