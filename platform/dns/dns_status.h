#pragma once
// The outcome of a DNS exchange. Codes are numbered as the DNS interface of the system that the
// RFC 2136 worker's texts come from numbers them, so that a code in the log means the same
// there: 0 success, 9000 + the server's response code (9005 refused, 9016 bad signature), 1460
// no answer in time, and so on. The text says in words what happened, for the log.

#include <cstdint>
#include <string>

namespace velmora::dns {

struct Status {
  int32_t code = 0;
  std::string text;
  bool ok() const { return code == 0; }
};

inline constexpr int32_t kTimeout = 1460;              // the server did not answer in time
inline constexpr int32_t kResponseCodeBase = 9000;     // + the server's (extended) response code
inline constexpr int32_t kNotAuthoritative = 9009;     // no zone of the server holds the name
inline constexpr int32_t kBadSignature = 9016;         // a reply that is not correctly signed
inline constexpr int32_t kBadPacket = 9502;            // a reply that is no DNS message
inline constexpr int32_t kInvalidName = 123;           // a name that is no DNS name
inline constexpr int32_t kNetworkUnreachable = 10051;  // no route to the server
inline constexpr int32_t kConnectionRefused = 10061;   // the server's port is closed
inline constexpr int32_t kSocketError = 10050;         // any other failure of the local socket
inline constexpr int32_t kCancelled = 1223;            // the exchange was cut short: the service is stopping
// The signing key cannot be used.
inline constexpr int32_t kNoCredentials = -2146893042;     // no key name or no secret
inline constexpr int32_t kInvalidSecret = -2146893048;     // a secret that is no base64 text
inline constexpr int32_t kUnknownAlgorithm = -2146893007;  // an algorithm this system cannot sign with

}  // namespace velmora::dns
