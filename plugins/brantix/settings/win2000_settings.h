#pragma once
// The settings record of the RFC 2136 provider (Win2000), shared by its worker and its view.
// Texts are a u32 length and the bytes, without a terminating zero ("abc" is 3 and three bytes).

#include <cstdint>
#include <string>

#include "plugins/common/settings_fields.h"

namespace velmora::brantix {

// Update options: an unsigned update, or one signed with the account's TSIG key.
inline constexpr uint32_t kWin2000SecurityOff = 0x10;
inline constexpr uint32_t kWin2000SecureOnly = 0x100;
inline constexpr uint32_t kWin2000DefaultTtl = 300;

// DNS server, record name, time to live, user (the TSIG key's name), password (its base64
// secret), user domain (its algorithm; empty means hmac-sha256), update options.
struct Win2000Settings {
  static constexpr plugins::TextForm kTextForm = plugins::TextForm::WithoutZero;
  std::string server;
  std::string recordName;
  uint32_t ttl = kWin2000DefaultTtl;
  std::string user;
  std::string password;
  std::string userDomain;
  uint32_t options = 0;
  template <typename Fields>
  bool Visit(Fields& f) {
    return f.Text(server) && f.Text(recordName) && f.U32(ttl) && f.Text(user) && f.Text(password) &&
           f.Text(userDomain) && f.U32(options);
  }
  bool operator==(const Win2000Settings&) const = default;
};

}  // namespace velmora::brantix
