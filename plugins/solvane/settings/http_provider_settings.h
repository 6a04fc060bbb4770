#pragma once
// The settings records of the Solvane library's plain-HTTP providers, shared by their workers and
// their views. A text is a u32 length and the bytes: BLRF, WorldWideDNS, DtDNS and StaticCling
// store texts without a terminating zero, No-IP and Rimuhosting count and store the zero. A list
// is a u32 count and its texts; numbers are u32.

#include <cstdint>
#include <string>
#include <vector>

#include "plugins/common/settings_fields.h"

namespace velmora::solvane {

// BLRF: domain, user hash, user password.
struct BlrfSettings {
  static constexpr plugins::TextForm kTextForm = plugins::TextForm::WithoutZero;
  std::string domain;
  std::string userHash;
  std::string userPassword;
  template <typename Fields>
  bool Visit(Fields& f) {
    return f.Text(domain) && f.Text(userHash) && f.Text(userPassword);
  }
  bool operator==(const BlrfSettings&) const = default;
};

// WorldWideDNS: user, password, domain, subdomain, record type (the view's shown text, "A").
struct WwdnsSettings {
  static constexpr plugins::TextForm kTextForm = plugins::TextForm::WithoutZero;
  std::string user;
  std::string password;
  std::string domain;
  std::string subdomain;
  std::string recordType;
  template <typename Fields>
  bool Visit(Fields& f) {
    return f.Text(user) && f.Text(password) && f.Text(domain) && f.Text(subdomain) && f.Text(recordType);
  }
  bool operator==(const WwdnsSettings&) const = default;
};

// DtDNS: host, password.
struct DtDnsSettings {
  static constexpr plugins::TextForm kTextForm = plugins::TextForm::WithoutZero;
  std::string host;
  std::string password;
  template <typename Fields>
  bool Visit(Fields& f) {
    return f.Text(host) && f.Text(password);
  }
  bool operator==(const DtDnsSettings&) const = default;
};

enum StaticClingMode : uint32_t {
  kStaticClingPlain = 1,      // login and password in the update URL
  kStaticClingChallenge = 2,  // an MD5 response to the provider's challenge in place of the password
};

// StaticCling: login, password, mode.
struct StaticClingSettings {
  static constexpr plugins::TextForm kTextForm = plugins::TextForm::WithoutZero;
  std::string login;
  std::string password;
  uint32_t mode = kStaticClingPlain;
  template <typename Fields>
  bool Visit(Fields& f) {
    return f.Text(login) && f.Text(password) && f.U32(mode);
  }
  bool operator==(const StaticClingSettings&) const = default;
};

// No-IP: host list, group list, user, password.
struct NoIpSettings {
  static constexpr plugins::TextForm kTextForm = plugins::TextForm::WithZero;
  std::vector<std::string> hosts;
  std::vector<std::string> groups;
  std::string user;
  std::string password;
  template <typename Fields>
  bool Visit(Fields& f) {
    return f.List(hosts) && f.List(groups) && f.Text(user) && f.Text(password);
  }
  bool operator==(const NoIpSettings&) const = default;
};

// Rimuhosting: host list, user, password.
struct RimuSettings {
  static constexpr plugins::TextForm kTextForm = plugins::TextForm::WithZero;
  std::vector<std::string> hosts;
  std::string user;
  std::string password;
  template <typename Fields>
  bool Visit(Fields& f) {
    return f.List(hosts) && f.Text(user) && f.Text(password);
  }
  bool operator==(const RimuSettings&) const = default;
};

}  // namespace velmora::solvane
