#pragma once
// The proxy setting as administrators write it: a host, a colon and a port.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/http_client.h"

namespace velmora::http {

struct ProxySetting {
  std::string host;   // the text before the first colon (may be empty)
  uint32_t port = 0;  // the absolute value of the number after it
};

// Splits a proxy text. The port is read like a decimal number at the start of the text after the
// colon: leading white space and a sign are allowed, reading stops at the first other character,
// no digits give 0, and a minus sign is dropped. An empty text or one without a colon gives
// nothing. Whether the result is usable (a host and a port of at least 1) is the caller's test.
std::optional<ProxySetting> SplitProxySetting(std::string_view text);

// The proxy that a request goes through for a setting: its host and port when the host is not
// empty and the port is 1 to 65535; nothing otherwise, and the request goes direct. A port
// beyond 16 bits is refused rather than cut to another port.
std::optional<ProxyServer> ProxyServerFor(const ProxySetting& setting);

}  // namespace velmora::http
