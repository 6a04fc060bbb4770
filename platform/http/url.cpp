/*
 * Parses absolute http and https URLs into Url values and resolves redirect references against
 * them. ParseUrl refuses control characters, drops the fragment, and splits off the scheme,
 * authority and target. It then checks the host and port and percent-encodes the target.
 * ResolveReference passes absolute and scheme-relative references back to ParseUrl; otherwise it
 * copies the base, builds a new target with RemoveDotSegments and encodes it the same way. Each
 * failure goes through Refuse, which fills the caller's error and returns no URL.
 */
#include "platform/http/url.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <netinet/in.h>

namespace velmora::http {

namespace {

bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

std::string_view WithoutFragment(std::string_view text) { return text.substr(0, text.find('#')); }

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Blanks and bytes outside ASCII cannot stand in a request line; everything else is kept as the
// caller wrote it (their values are expected to be encoded already).
std::string EncodeTarget(std::string_view target) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  // A target must start with a path: an empty one becomes "/", and a query alone, such as "?a=1",
  // becomes "/?a=1".
  if (target.empty() || target.front() == '?') encoded = "/";
  for (const char c : target) {
    const auto byte = static_cast<unsigned char>(c);
    // Each such byte becomes three characters, high nibble first, so a blank gives "%20". '%'
    // itself is kept, so a "%20" already in the text is not encoded twice.
    if (byte == ' ' || byte > 0x7E) {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    } else {
      encoded += c;
    }
  }
  return encoded;
}

bool IsNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

bool ParsePort(std::string_view digits, uint16_t& port) {
  // At most five digits, so the uint32_t accumulator cannot overflow; "99999" still fails the
  // range check below, and so does port 0.
  if (digits.empty() || digits.size() > 5) return false;
  uint32_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value == 0 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

std::optional<Url> Refuse(std::string& error, std::string text) {
  error = std::move(text);
  return std::nullopt;
}

// The dot-segment removal of RFC 3986, section 5.2.4.
std::string RemoveDotSegments(std::string_view path) {
  std::string output;
  while (!path.empty()) {
    // Each branch consumes a prefix of the input, and the last one moves a whole segment to the
    // output. Example: "/a/b/../d" yields "/a", then "/a/b"; "/../" then drops "/b", leaving "/a",
    // and "/d" makes "/a/d".
    if (path.starts_with("../")) {
      path.remove_prefix(3);
    } else if (path.starts_with("./")) {
      path.remove_prefix(2);
    } else if (path.starts_with("/./")) {
      path.remove_prefix(2);
    } else if (path == "/.") {
      path = "/";
    } else if (path.starts_with("/../") || path == "/..") {
      path = path.size() == 3 ? std::string_view("/") : path.substr(3);
      const size_t slash = output.rfind('/');
      output.erase(slash == std::string::npos ? 0 : slash);
    } else if (path == "." || path == "..") {
      path = {};
    } else {
      const size_t next = path.find('/', path.front() == '/' ? 1 : 0);
      output += path.substr(0, next);
      path = next == std::string_view::npos ? std::string_view() : path.substr(next);
    }
  }
  return output;
}

bool HasScheme(std::string_view reference) {
  const size_t colon = reference.find(':');
  // No colon, a colon first, or a first character that is not a letter means no scheme. "a/b:c"
  // also has none, because '/' cannot stand in a scheme.
  if (colon == std::string_view::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(reference.front()))) return false;
  return std::all_of(reference.begin(), reference.begin() + static_cast<ptrdiff_t>(colon), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

}  // namespace

std::string Url::HostAndPort() const {
  // Only an IPv6 host can hold a colon, since ParseUrl refuses ':' in names. It is bracketed so
  // that the port stays separable: "[::1]:8443".
  const std::string name = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return name + ":" + std::to_string(port);
}

std::string Url::Authority() const {
  if (port != DefaultPort()) return HostAndPort();
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

std::string Url::ToString() const { return scheme + "://" + Authority() + target; }

bool Url::IsLoopback() const {
  if (host == "localhost" || host == "localhost.") return true;
  // inet_aton reads every numeric form that the resolver takes for an IPv4 address.
  in_addr v4{};
  // inet_aton returns nonzero on success; "127.1" reads as 0x7F000001, whose top byte is 127.
  if (::inet_aton(host.c_str(), &v4) != 0) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, host.c_str(), &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

std::optional<Url> ParseUrl(std::string_view text, std::string& error) {
  if (HasControlCharacter(text)) return Refuse(error, "the URL holds control characters");
  text = WithoutFragment(text);
  const size_t schemeEnd = text.find("://");
  if (schemeEnd == std::string_view::npos) return Refuse(error, "the URL is not absolute");
  Url url;
  url.scheme = Lower(text.substr(0, schemeEnd));
  if (url.scheme != "http" && url.scheme != "https") {
    return Refuse(error, "the URL's scheme is neither http nor https");
  }
  std::string_view rest = text.substr(schemeEnd + 3);
  const size_t authorityEnd = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, authorityEnd);
  const std::string_view target =
      authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

  // rfind takes the last '@', so "a@b@host" gives user info "a@b" and authority "host".
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    url.userInfo = std::string(authority.substr(0, at));
    authority.remove_prefix(at + 1);
  }
  std::string_view portText;
  if (authority.starts_with('[')) {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return Refuse(error, "the URL's IPv6 address has no closing bracket");
    url.host = Lower(authority.substr(1, close - 1));
    in6_addr address{};
    if (::inet_pton(AF_INET6, url.host.c_str(), &address) != 1) {
      return Refuse(error, "the URL's IPv6 address is not valid");
    }
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after.front() != ':') return Refuse(error, "the URL's authority is not valid");
    portText = after.empty() ? after : after.substr(1);
  } else {
    // The last colon splits the port off, so "example.com:81" gives port text "81". Without a
    // colon, substr(0, npos) keeps the whole authority as the host.
    const size_t colon = authority.rfind(':');
    url.host = Lower(authority.substr(0, colon));
    if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
    if (url.host.empty()) return Refuse(error, "the URL has no host");
    if (!std::all_of(url.host.begin(), url.host.end(), IsNameCharacter)) {
      return Refuse(error, "the URL's host name is not valid");
    }
  }
  url.port = url.DefaultPort();
  if (!portText.empty() && !ParsePort(portText, url.port)) return Refuse(error, "the URL's port is not valid");
  url.target = EncodeTarget(target);
  return url;
}

std::optional<Url> ResolveReference(const Url& base, std::string_view reference, std::string& error) {
  if (HasControlCharacter(reference)) return Refuse(error, "the redirect location holds control characters");
  reference = WithoutFragment(reference);
  if (HasScheme(reference)) return ParseUrl(reference, error);
  if (reference.starts_with("//")) return ParseUrl(base.scheme + ":" + std::string(reference), error);

  const std::string_view basePath = std::string_view(base.target).substr(0, base.target.find('?'));
  const size_t queryStart = reference.find('?');
  const std::string_view path = reference.substr(0, queryStart);
  const std::string_view query =
      queryStart == std::string_view::npos ? std::string_view() : reference.substr(queryStart);
  Url url = base;
  if (path.empty()) {
    // An empty reference keeps the whole base target; "?q" keeps the base path and replaces only
    // the query.
    url.target = reference.empty() ? base.target : std::string(basePath) + std::string(query);
  } else if (path.front() == '/') {
    url.target = RemoveDotSegments(path) + std::string(query);
  } else {
    // The folder is the base path through its last slash. Example: base "/a/b/c?x" with "../d?y"
    // joins to "/a/b/../d", which resolves to "/a/d?y".
    const std::string folder(basePath.substr(0, basePath.rfind('/') + 1));
    url.target = RemoveDotSegments(folder + std::string(path)) + std::string(query);
  }
  url.target = EncodeTarget(url.target);
  return url;
}

}  // namespace velmora::http
