#pragma once
// A TSIG key (RFC 8945) that signs DNS messages: its name, its secret as base64 text and the
// name of its HMAC algorithm.

#include <optional>
#include <string>
#include <string_view>

#include "platform/dns/dns_status.h"

namespace velmora::dns {

struct TsigKey {
  std::string name;
  std::string secret;     // base64
  std::string algorithm;  // "hmac-sha256", ...; empty means hmac-sha256
};

// The algorithm's name as messages carry it ("hmac-sha256."), for a name given with or without
// the final dot, in any case; hmac-md5 may be given by its short name. Nothing for an algorithm
// that cannot sign here (hmac-md5, hmac-sha1, hmac-sha256 and hmac-sha512 can).
std::optional<std::string> TsigAlgorithmName(std::string_view text);

// Whether the key can sign: it has a name that is a DNS name, a secret that is base64 text of
// at least one byte, and an algorithm that TsigAlgorithmName knows.
Status CheckTsigKey(const TsigKey& key);

}  // namespace velmora::dns
