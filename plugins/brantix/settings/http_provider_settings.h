#pragma once
// The settings records of the Brantix library's plain-HTTP providers, shared by their workers and
// their views. Texts are a u32 length that counts a terminating zero, then the bytes with that
// zero ("Hostname" is stored as 9 and nine bytes); a host list is a u32 count and its texts, in
// the view's (sorted) list order; a flag is a u32, set only by 1.

#include <string>
#include <vector>

#include "plugins/common/settings_fields.h"

namespace velmora::brantix {

// Dynam and DnsExit: host, user, password.
struct HostUserSettings {
  static constexpr plugins::TextForm kTextForm = plugins::TextForm::WithZero;
  std::string host;
  std::string user;
  std::string password;
  template <typename Fields>
  bool Visit(Fields& f) {
    return f.Text(host) && f.Text(user) && f.Text(password);
  }
  bool operator==(const HostUserSettings&) const = default;
};
using DynamSettings = HostUserSettings;
using DnsExitSettings = HostUserSettings;

// Dynup: host, password.
struct DynupSettings {
  static constexpr plugins::TextForm kTextForm = plugins::TextForm::WithZero;
  std::string host;
  std::string password;
  template <typename Fields>
  bool Visit(Fields& f) {
    return f.Text(host) && f.Text(password);
  }
  bool operator==(const DynupSettings&) const = default;
};

// EuroDynDns: host list, user, password.
struct EuroDynDnsSettings {
  static constexpr plugins::TextForm kTextForm = plugins::TextForm::WithZero;
  std::vector<std::string> hosts;
  std::string user;
  std::string password;
  template <typename Fields>
  bool Visit(Fields& f) {
    return f.List(hosts) && f.Text(user) && f.Text(password);
  }
  bool operator==(const EuroDynDnsSettings&) const = default;
};

// DipDNS: host list, key.
struct DipDnsSettings {
  static constexpr plugins::TextForm kTextForm = plugins::TextForm::WithZero;
  std::vector<std::string> hosts;
  std::string key;
  template <typename Fields>
  bool Visit(Fields& f) {
    return f.List(hosts) && f.Text(key);
  }
  bool operator==(const DipDnsSettings&) const = default;
};

// DyFi: host list, user, password, offline flag.
struct DyFiSettings {
  static constexpr plugins::TextForm kTextForm = plugins::TextForm::WithZero;
  std::vector<std::string> hosts;
  std::string user;
  std::string password;
  bool offline = false;
  template <typename Fields>
  bool Visit(Fields& f) {
    return f.List(hosts) && f.Text(user) && f.Text(password) && f.Flag(offline);
  }
  bool operator==(const DyFiSettings&) const = default;
};

}  // namespace velmora::brantix
