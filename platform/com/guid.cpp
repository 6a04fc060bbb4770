/*
 * Formats a Guid as upper-case text in braces and parses braced or bare 36-character text back.
 */
#include "platform/com/guid.h"

#include <cstdio>

namespace velmora::com {

std::string Guid::ToString() const {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2,
                data3, data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
  return text;
}

std::optional<Guid> Guid::Parse(std::string_view text) {
  // A 38-character text must be the 36-character form in braces; any other length goes on to the
  // 36 check.
  if (text.size() == 38) {
    if (text.front() != '{' || text.back() != '}') return std::nullopt;
    text = text.substr(1, 36);
  }
  if (text.size() != 36) return std::nullopt;
  // Any exception from Literal becomes no value.
  try {
    // Literal() validates every character; at run time its failures surface as exceptions.
    return Literal(text);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace velmora::com
