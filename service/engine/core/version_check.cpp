#include "service/engine/core/version_check.h"

#include <chrono>

#include "platform/http/http_client.h"
#include "platform/http/proxy_setting.h"

#include "platform/registry/registry.h"
#include "service/engine/core/service_version.h"
#include "service/engine/settings/registry_values.h"

namespace velmora::engine {

uint32_t VersionCheck::ParseAnswer(const std::string& text) {
  const size_t blank = text.find(' ');
  return LeadingDigits(blank == std::string::npos ? text : text.substr(blank + 1));
}

bool VersionCheck::IsNewer(uint32_t version) {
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
  if (!page || page->status != 200 || page->body.empty()) return std::nullopt;
  return ParseAnswer(page->body);
}

}  // namespace velmora::engine
