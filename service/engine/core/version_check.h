#pragma once
// The check for a newer version of the service: the version server's host is the registry
// value VersionCheckHost under the service's key (no value or an empty one: no check). Its page
// answers a word, a blank and the packed version in decimal (build x 65536 + minor x 256 +
// major); a page of any other form is a failed check, never a version.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace velmora::engine {

inline constexpr const char* kVersionCheckHostValue = "VersionCheckHost";
inline constexpr const char* kVersionCheckPath = "/Download/CheckVersion.asp?app=Velmora";
inline constexpr uint32_t kVersionCheckTimeoutMs = 10000;

struct HttpProxy {
  std::string host;
  uint16_t port = 0;
  bool operator==(const HttpProxy&) const = default;
};

struct FetchedPage {
  int status = 0;
  std::string body;
};

// Fetches a URL (through the proxy when one is given, within kVersionCheckTimeoutMs, following
// redirects); nullopt when no answer came.
using PageFetcher =
    std::function<std::optional<FetchedPage>(const std::string& url, const std::optional<HttpProxy>& proxy)>;

// Fetches pages with the system's HTTP client.
PageFetcher NetworkPageFetcher();

class VersionCheck {
 public:
  // The packed version of an answer in the version format: a word (printable characters, no
  // blank), one blank and the version's decimal digits, or the digits alone, with nothing but
  // white space around; nothing for any other text (a page, an address, digits with more text
  // after them, a number beyond 32 bits).
  static std::optional<uint32_t> ParseAnswer(const std::string& text);
  // Whether a packed version is newer than the service's own.
  static bool IsNewer(uint32_t version);
  // The proxy setting "host:port": the host before the first colon, the port the absolute value
  // of the number after it, in 16 bits; nullopt without a colon.
  static std::optional<HttpProxy> ParseProxy(const std::string& text);
  // The configured version server's host ("" when none).
  static std::string ConfiguredHost();

  // Asks the version server on `host`; nullopt when the check failed: no answer, a status other
  // than 200, or a page that is not in the version format.
  static std::optional<uint32_t> Run(const std::string& host, const std::string& proxy,
                                     const PageFetcher& fetch);
};

}  // namespace velmora::engine
