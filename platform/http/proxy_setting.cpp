/*
 * Parses the administrators' proxy text into a host and a port without judging it, and then
 * decides whether that pair names a usable proxy server or the request goes direct.
 */
#include "platform/http/proxy_setting.h"

#include <cctype>

namespace velmora::http {

std::optional<ProxySetting> SplitProxySetting(std::string_view text) {
  const size_t colon = text.find(':');
  if (text.empty() || colon == std::string_view::npos) return std::nullopt;
  ProxySetting setting;
  setting.host = std::string(text.substr(0, colon));
  std::string_view number = text.substr(colon + 1);
  while (!number.empty() && std::isspace(static_cast<unsigned char>(number.front()))) number.remove_prefix(1);
  // Example: "proxy: -8080" skips the blank and the sign and reads 8080.
  if (!number.empty() && (number.front() == '+' || number.front() == '-')) number.remove_prefix(1);
  uint64_t value = 0;
  for (const char c : number) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Example: "host:99999999999" stops at 4294967295, which ProxyServerFor then refuses as above
    // 65535.
    if (value > UINT32_MAX) value = UINT32_MAX;  // saturates instead of overflowing
  }
  setting.port = static_cast<uint32_t>(value);
  return setting;
}

std::optional<ProxyServer> ProxyServerFor(const ProxySetting& setting) {
  if (setting.host.empty() || setting.port < 1 || setting.port > 65535) return std::nullopt;
  return ProxyServer{setting.host, static_cast<uint16_t>(setting.port)};
}

}  // namespace velmora::http
