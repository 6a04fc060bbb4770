/*
 * Turns a filter text into the per-octet value and mask bytes. Each numeric part is reduced modulo
 * 256 digit by digit, so a long run of digits cannot overflow; for example, "300" becomes 3, 30,
 * then 300 % 256 = 44. A text without a dot ends the loop, so "10" sets octet 0 only and leaves
 * octets 1 to 3 untouched.
 */
#include "plugins/source/worker/local_filter.h"

namespace velmora::source {

namespace {

uint8_t OctetValue(std::string_view part) {
  unsigned value = 0;
  for (const char c : part) {
    if (c < '0' || c > '9') break;
    value = (value * 10 + static_cast<unsigned>(c - '0')) % 256;
  }
  return static_cast<uint8_t>(value);
}

}  // namespace

void ApplyFilterText(std::string_view text, LocalFilter& filter) {
  for (size_t octet = 0; octet < 4; ++octet) {
    const size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (part == "*") {
      filter.values[octet] = 0;
      filter.masks[octet] = 0;
    } else {
      filter.values[octet] = OctetValue(part);
      filter.masks[octet] = 255;
    }
    if (dot == std::string_view::npos) return;
    text.remove_prefix(dot + 1);
  }
}

}  // namespace velmora::source
