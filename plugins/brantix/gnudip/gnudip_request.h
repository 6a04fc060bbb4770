#pragma once
// What a GnuDIP client asks of the server, and what both clients share: the password digest and
// the reading of the server's return code.
//
// The password never travels: the server hands out a salt, and the client proves the password
// with MD5(MD5(password) "." salt), both digests as lower-case hexadecimal text.

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::brantix {

enum GnuDipRequestMode : uint32_t {
  kGnuDipUpdate = 0,         // the name to the given address
  kGnuDipOffline = 1,        // the name offline
  kGnuDipServerAddress = 2,  // the name to the address the server sees the request come from
};

struct GnuDipRequest {
  std::string user;
  std::string password;
  std::string domain;
  std::string address;  // sent in mode kGnuDipUpdate only
  uint32_t mode = kGnuDipUpdate;
};

// A client's result: the server accepted the request, or refused it.
inline constexpr int kGnuDipAccepted = 0;
inline constexpr int kGnuDipRefused = 1;
inline constexpr int kGnuDipFailed = -1;  // no answer: the exchange failed

bool IsGnuDipMode(uint32_t mode);

// The digest that proves the password for `salt`; false when MD5 is not available.
bool GnuDipDigest(std::string_view password, std::string_view salt, std::string& digest);

// Accepted or refused, by the return code the server gave: "0" accepts an update ("2" an offline
// request); anything else refuses.
int GnuDipResult(uint32_t mode, std::string_view returnCode);

}  // namespace velmora::brantix
