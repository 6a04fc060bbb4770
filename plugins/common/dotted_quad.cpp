/*
 * Checks the strict dotted-quad form in one left-to-right scan of four octets, with a dot before
 * each octet but the first.
 */
#include "plugins/common/dotted_quad.h"

#include <cstddef>

namespace velmora::plugins {

bool IsDottedQuad(std::string_view text) {
  size_t pos = 0;
  for (int octet = 0; octet < 4; ++octet) {
    if (octet > 0) {
      if (pos >= text.size() || text[pos] != '.') return false;
      ++pos;
    }
    const size_t start = pos;
    int value = 0;
    // At most three digits are read. In "1234.0.0.0" the scan stops at "4", where a dot is needed,
    // and the text fails.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3) {
      value = value * 10 + (text[pos] - '0');
      ++pos;
    }
    const size_t digits = pos - start;
    if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return false;
  }
  return pos == text.size();
}

}  // namespace velmora::plugins
