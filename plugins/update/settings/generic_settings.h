#pragma once
// The settings record of the Generic provider, shared by its worker and its view, in this order:
//   host list   u32 count, then per host a u32 length counting a terminating zero and the bytes
//               with the zero
//   user, password, update URL
//               each a u32 length counting the zero and the bytes with the zero
//   Basic flag  u32, 1: Basic credentials in a header
//   token line  u32 length and the bytes, no zero
//   reply rules u32 count, then per rule a u32 length and the bytes, no zero

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/common/plugin_ids.h"
#include "plugins/common/settings_record.h"
#include "plugins/update/provider/url_template.h"

namespace velmora::update {

// The placeholders the update URL may hold, in the order the configuration dialog offers them.
inline constexpr std::string_view kGenericPlaceholders[] = {provider::kHostPlaceholder, provider::kIpPlaceholder,
                                                            provider::kUserNamePlaceholder,
                                                            provider::kPasswordPlaceholder};

// The status words a reply rule "pattern=status word" may end in, and the update status each
// stands for; any other word stands for Unknown.
struct GenericStatusWord {
  std::string_view word;
  int16_t status;
};
inline constexpr GenericStatusWord kGenericStatusWords[] = {
    {"OK", plugins::kStatusOk}, {"ERROR", plugins::kStatusError}, {"CRITICAL", plugins::kStatusCritical}};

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
