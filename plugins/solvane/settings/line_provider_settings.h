#pragma once
// The settings records of the Solvane library's line-protocol providers (3domain, ODS), shared by
// their workers and their views: three texts, each a u32 length and the bytes without a
// terminating zero.

#include <string>

#include "plugins/common/settings_fields.h"

namespace velmora::solvane {

struct LineProviderSettings {
  std::string user;
  std::string password;
  std::string host;
  bool operator==(const LineProviderSettings&) const = default;
};

// 3domain: user, password, host.
struct DomainSettings : LineProviderSettings {
  static constexpr plugins::TextForm kTextForm = plugins::TextForm::WithoutZero;
  template <typename Fields>
  bool Visit(Fields& f) {
    return f.Text(user) && f.Text(password) && f.Text(host);
  }
};

// ODS: host, user, password.
struct OdsSettings : LineProviderSettings {
  static constexpr plugins::TextForm kTextForm = plugins::TextForm::WithoutZero;
  template <typename Fields>
  bool Visit(Fields& f) {
    return f.Text(host) && f.Text(user) && f.Text(password);
  }
};

}  // namespace velmora::solvane
