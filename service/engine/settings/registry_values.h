#pragma once
// The console server's endpoint and client filter, read from the service's registry key.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/product/product_info.h"

namespace velmora::engine {

inline constexpr const char* kServiceRegistryKey = product::kServiceRegistryKey;
inline constexpr uint32_t kDefaultConsolePort = 42555;

struct IpFilter {
  std::array<uint8_t, 4> values{};
  std::array<uint8_t, 4> masks{};  // 255: the octet must equal its value; 0: any
  bool operator==(const IpFilter&) const = default;
  // True when the dotted IPv4 address passes the filter.
  bool Accepts(const std::array<uint8_t, 4>& address) const;
};

// A registry text as the service reads it into a buffer of `bufferSize` bytes: a text that does
// not fit with its terminating zero counts as unreadable (nullopt).
std::optional<std::string> FitBuffer(const std::optional<std::string>& text, size_t bufferSize);

// The leading decimal digits of a text (0 when there are none); saturates instead of
// overflowing.
uint32_t LeadingDigits(const std::string& text);

// Up to four octet texts separated by "."; "*" as the first character of an octet matches any
// value; otherwise the octet's leading digits modulo 256 must match.
IpFilter ParseIpFilter(const std::string& text);

struct EndpointSettings {
  uint32_t port = kDefaultConsolePort;
  std::string bindAddress;  // "" = all addresses
  IpFilter filter;
  std::vector<std::string> notes;  // lines for the log about values that were not usable
};

// Applies the registry's ServerPort, ServerIP and IPFilter (each nullopt when missing or not a
// string) to `current`, whose bind address is what Conf.dat gave.
EndpointSettings ApplyRegistryValues(EndpointSettings current, bool keyOpened,
                                     const std::optional<std::string>& serverPort,
                                     const std::optional<std::string>& serverIp,
                                     const std::optional<std::string>& ipFilter);

}  // namespace velmora::engine
