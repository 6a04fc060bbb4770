#pragma once
// Absolute http and https URLs as the HTTP client requests them, and the resolution of the
// references that redirects point to.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::http {

struct Url {
  std::string scheme;    // "http" or "https"
  std::string userInfo;  // the text before "@" in the authority; never sent by the client
  std::string host;      // a name in lower case, a dotted IPv4 address or an IPv6 address (no brackets)
  uint16_t port = 0;     // the port to connect to: the URL's own, else 80 or 443 by scheme
  std::string target;    // path and query, "/" at least: what follows the method in a request line

  bool IsHttps() const { return scheme == "https"; }
  uint16_t DefaultPort() const { return IsHttps() ? 443 : 80; }
  // The host (IPv6 in brackets), with ":port" when the port is not the scheme's default: the
  // value of a Host header.
  std::string Authority() const;
  // The host (IPv6 in brackets), ":" and the port: the target of a CONNECT request.
  std::string HostAndPort() const;
  // scheme "://" Authority() target: the target of a request sent to a proxy.
  std::string ToString() const;
  // The host is this machine's loopback: "localhost", an IPv4 address in 127.0.0.0/8 (in any
  // numeric form the resolver takes, such as "127.1") or ::1 (also as ::ffff:127.x.y.z).
  bool IsLoopback() const;
};

// Parses an absolute http or https URL (scheme and host compared without regard to case). The
// fragment is dropped; blanks and bytes above 0x7E in the path and query are percent-encoded, so
// that the target is one token of a request line; control characters are refused.
std::optional<Url> ParseUrl(std::string_view text, std::string& error);

// Resolves a redirect's Location (an absolute URL, "//host/path", "/path", "?query" or a path
// relative to the base's folder) against the URL that answered with it.
std::optional<Url> ResolveReference(const Url& base, std::string_view reference, std::string& error);

}  // namespace velmora::http
