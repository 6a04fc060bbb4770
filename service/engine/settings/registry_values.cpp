/*
 * Turns the registry's console endpoint values into EndpointSettings. Each text first passes
 * FitBuffer, so a value too long for its buffer counts as missing. Numbers come from
 * LeadingDigits, and the filter text becomes a value and mask per octet, which IpFilter::Accepts
 * tests. ApplyRegistryValues takes the state Conf.dat left and returns it changed, with lines for
 * the log.
 */
#include "service/engine/settings/registry_values.h"

#include <cctype>

namespace velmora::engine {

bool IpFilter::Accepts(const std::array<uint8_t, 4>& address) const {
  for (size_t i = 0; i < 4; ++i) {
    // A mask of 0 makes both sides 0, so that octet always passes.
    if ((address[i] & masks[i]) != (values[i] & masks[i])) return false;
  }
  return true;
}

std::optional<std::string> FitBuffer(const std::optional<std::string>& text, size_t bufferSize) {
  // With bufferSize 20, a 19-byte text fits with its zero and a 20-byte one does not.
  if (!text || text->size() + 1 > bufferSize) return std::nullopt;
  return text;
}

uint32_t LeadingDigits(const std::string& text) {
  uint64_t value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Checked after every digit, so the uint64 never overflows: "4294967296" returns 4294967295.
    if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return static_cast<uint32_t>(value);
}

IpFilter ParseIpFilter(const std::string& text) {
  IpFilter filter;
  size_t start = 0;
  for (size_t octet = 0; octet < 4 && start <= text.size(); ++octet) {
    size_t end = text.find('.', start);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(start, end - start);
    if (!part.empty() && part.front() == '*') {
      filter.values[octet] = 0;
      filter.masks[octet] = 0;
    } else {
      // "300" gives 44, and "12abc" gives 12.
      filter.values[octet] = static_cast<uint8_t>(LeadingDigits(part) % 256);
      filter.masks[octet] = 255;
    }
    // Octets not reached keep mask 0, so "192.168.*" and "192.168" both accept any last two
    // octets.
    if (end == text.size()) break;
    start = end + 1;
  }
  return filter;
}

EndpointSettings ApplyRegistryValues(EndpointSettings current, bool keyOpened,
                                     const std::optional<std::string>& serverPort,
                                     const std::optional<std::string>& serverIp,
                                     const std::optional<std::string>& ipFilter) {
  if (!keyOpened) {
    // Without the key, the bind address keeps the value Conf.dat gave.
    current.port = kDefaultConsolePort;
    current.filter = {};
    return current;
  }
  const auto port = FitBuffer(serverPort, 20);
  if (!port) {
    // A missing or too long ServerPort falls back without a note; an empty one leaves the port as
    // it was.
    current.port = kDefaultConsolePort;
  } else if (!port->empty()) {
    const uint32_t value = LeadingDigits(*port);
    // "0" and "70000" are refused with a note; "8080x" gives 8080.
    if (value >= 1 && value <= 65535) {
      current.port = value;
    } else {
      current.port = kDefaultConsolePort;
      current.notes.push_back("ServerPort \"" + *port + "\" is not a port from 1 to 65535; using " +
                              std::to_string(kDefaultConsolePort));
    }
  }
  const auto ip = FitBuffer(serverIp, 32);
  if (!ip) {
    current.bindAddress = "127.0.0.1";
  } else {
    current.bindAddress = (!ip->empty() && ip->front() == '0') ? std::string() : *ip;
  }
  const auto filter = FitBuffer(ipFilter, 20);
  // A missing or too long filter gives all masks 0, which accepts every client.
  current.filter = filter ? ParseIpFilter(*filter) : IpFilter{};
  return current;
}

}  // namespace velmora::engine
