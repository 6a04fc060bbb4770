/*
 * Checks for a newer service version: Run fetches the version page through a PageFetcher, keeps
 * only a 200 answer and hands its body to ParseAnswer, whose packed number IsNewer compares with
 * kServiceVersion field by field. ConfiguredHost reads the server's host from the registry, and
 * ParseProxy turns the proxy text into the fetcher's proxy.
 */
#include "service/engine/core/version_check.h"

#include <algorithm>
#include <chrono>
#include <string_view>

#include "platform/http/http_client.h"
#include "platform/http/proxy_setting.h"

#include "platform/registry/registry.h"
#include "service/engine/core/service_version.h"
#include "service/engine/settings/registry_values.h"

namespace velmora::engine {

namespace {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Printable ASCII other than the blank; whether char is signed or not, bytes from 0x7F up fail.
bool IsWordCharacter(char c) { return c > ' ' && c < 0x7F; }

// The most digits a 32-bit number has.
constexpr size_t kMaxVersionDigits = 10;

}  // namespace

std::optional<uint32_t> VersionCheck::ParseAnswer(const std::string& text) {
  std::string_view answer = text;
  while (!answer.empty() && IsWhiteSpace(answer.front())) answer.remove_prefix(1);
  while (!answer.empty() && IsWhiteSpace(answer.back())) answer.remove_suffix(1);
  // Only the first blank splits off the word; for "ver 66049" the rest is "66049", while a second
  // blank leaves a non-digit in the rest, which fails below.
  if (const size_t blank = answer.find(' '); blank != std::string_view::npos) {
    const std::string_view word = answer.substr(0, blank);
    if (!std::all_of(word.begin(), word.end(), IsWordCharacter)) return std::nullopt;
    answer.remove_prefix(blank + 1);
  }
  if (answer.empty() || answer.size() > kMaxVersionDigits || !std::all_of(answer.begin(), answer.end(), IsDigit)) {
    return std::nullopt;
  }
  // Ten digits can reach 9999999999, so the value is built in 64 bits and then checked against 32;
  // 66049 is 65536 + 2 x 256 + 1, which packs build 1, minor 2, major 1.
  uint64_t version = 0;
  for (const char digit : answer) version = version * 10 + static_cast<uint64_t>(digit - '0');
  if (version > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(version);
}

bool VersionCheck::IsNewer(uint32_t version) {
  // Major is the low byte and is compared first, so against a service of major 1, build 5, a
  // version of major 2, build 1 is newer.
  const auto major = [](uint32_t v) { return v & 0xFF; };
  const auto minor = [](uint32_t v) { return (v >> 8) & 0xFF; };
  const auto build = [](uint32_t v) { return v >> 16; };
  if (major(version) != major(kServiceVersion)) return major(version) > major(kServiceVersion);
  if (minor(version) != minor(kServiceVersion)) return minor(version) > minor(kServiceVersion);
  return build(version) > build(kServiceVersion);
}

std::optional<HttpProxy> VersionCheck::ParseProxy(const std::string& text) {
  const auto proxy = http::SplitProxySetting(text);
  if (!proxy) return std::nullopt;
  return HttpProxy{proxy->host, static_cast<uint16_t>(proxy->port & 0xFFFF)};
}

PageFetcher NetworkPageFetcher() {
  return [](const std::string& url, const std::optional<HttpProxy>& proxy) -> std::optional<FetchedPage> {
    http::Request request;
    request.url = url;
    request.stepTimeout = std::chrono::milliseconds(kVersionCheckTimeoutMs);
    if (proxy) request.proxy = http::ProxyServer{proxy->host, proxy->port};
    const http::Response response = http::Fetch(request);
    // An exchange that did not finish gives no page; a finished one is returned whatever its
    // status, and Run decides what to accept.
    if (!response.completed) return std::nullopt;
    return FetchedPage{response.status, response.body};
  };
}

std::string VersionCheck::ConfiguredHost() {
  registry::Key key;
  std::string host;
  if (!registry::Key::Open(registry::HiveId::LocalMachine, kServiceRegistryKey, key).ok() ||
      !key.GetString(kVersionCheckHostValue, host).ok()) {
    return {};
  }
  return host;
}

std::optional<uint32_t> VersionCheck::Run(const std::string& host, const std::string& proxy,
                                          const PageFetcher& fetch) {
  if (!fetch) return std::nullopt;
  const auto page = fetch("http://" + host + kVersionCheckPath, ParseProxy(proxy));
  if (!page || page->status != 200) return std::nullopt;
  return ParseAnswer(page->body);
}

}  // namespace velmora::engine
