#pragma once
// The settings records of the GnuDIP providers, shared by their workers and their views. User,
// domain and password are a u32 length that counts a terminating zero, then the bytes with that
// zero; GenGnuDIP's server and update URL are a u32 length and the bytes without a zero (nothing
// behind a length of 0), its port a u16.

#include <cstdint>
#include <string>

#include "plugins/common/settings_fields.h"

namespace velmora::brantix {

// GnuDIP2: user, domain, password.
struct GnuDip2Settings {
  static constexpr plugins::TextForm kTextForm = plugins::TextForm::WithZero;
  std::string user;
  std::string domain;
  std::string password;
  template <typename Fields>
  bool Visit(Fields& f) {
    return f.Text(user) && f.Text(domain) && f.Text(password);
  }
  bool operator==(const GnuDip2Settings&) const = default;
};

// How GenGnuDIP reaches its server.
inline constexpr uint32_t kGnuDipOverTcp = 0;
inline constexpr uint32_t kGnuDipOverHttp = 1;

// GenGnuDIP: user, domain, password, request mode (GnuDipRequestMode), connection, server,
// server port, update URL.
struct GenGnuDipSettings {
  static constexpr plugins::TextForm kTextForm = plugins::TextForm::WithZero;
  std::string user;
  std::string domain;
  std::string password;
  uint32_t mode = 0;
  uint32_t connection = kGnuDipOverTcp;
  std::string server;
  uint16_t port = 0;
  std::string url;
  template <typename Fields>
  bool Visit(Fields& f) {
    return f.Text(user) && f.Text(domain) && f.Text(password) && f.U32(mode) && f.U32(connection) &&
           f.Text(server, plugins::TextForm::WithoutZero) && f.U16(port) && f.Text(url, plugins::TextForm::WithoutZero);
  }
  bool operator==(const GenGnuDipSettings&) const = default;
};

}  // namespace velmora::brantix
