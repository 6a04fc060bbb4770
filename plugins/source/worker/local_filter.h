#pragma once
// The per-octet filter of the local-interface address source: for each of the four octets of an
// address a value byte and a mask byte; the address matches when every octet ANDed with its mask
// byte equals its value byte.

#include <array>
#include <cstdint>
#include <string_view>

namespace velmora::source {

struct LocalFilter {
  std::array<uint8_t, 4> values{};  // all zero with all masks zero: any address
  std::array<uint8_t, 4> masks{};

  bool operator==(const LocalFilter&) const = default;
};

// Applies a filter text such as "192.168.*.*": the text is cut at every "."; the first four parts
// set octets 0 to 3 in order, the rest are ignored, and octets without a part keep what they had.
// A part "*" matches any octet (value 0, mask 0); any other part gives the value of its leading
// decimal digits modulo 256 (0 when it has none) with mask 255.
void ApplyFilterText(std::string_view text, LocalFilter& filter);

}  // namespace velmora::source
