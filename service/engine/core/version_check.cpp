#include "service/engine/core/version_check.h"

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
  const size_t colon = text.find(':');
  if (text.empty() || colon == std::string::npos) return std::nullopt;
  const std::string number = text.substr(colon + 1);
  const bool negative = !number.empty() && number[0] == '-';
  const uint32_t value = LeadingDigits(negative ? number.substr(1) : number);
  return HttpProxy{text.substr(0, colon), static_cast<uint16_t>(value & 0xFFFF)};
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
