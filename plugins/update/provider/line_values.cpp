/*
 * Checks account values in the order given against line breaks, the zero byte and the caller's
 * separators. It names the first value and character that are refused in a message, and returns an
 * empty text when none are.
 */
#include "plugins/update/provider/line_values.h"

namespace velmora::provider {

namespace {

// The length 3 keeps the zero byte in the view; a plain literal would end before it.
constexpr std::string_view kLineBreaks("\r\n\0", 3);

std::string Describe(char c) {
  switch (c) {
    case '\r':
      return "a carriage return";
    case '\n':
      return "a line feed";
    case '\0':
      return "a zero byte";
    default:
      return std::string("\"") + c + "\"";
  }
}

}  // namespace

std::string LineValuesFault(std::initializer_list<LineValue> values, std::string_view separators) {
  std::string refused(kLineBreaks);
  refused += separators;
  for (const LineValue& value : values) {
    // The first refused character decides the message, so "a\r\n" is reported as a carriage
    // return.
    const size_t at = value.value.find_first_of(refused);
    if (at == std::string_view::npos) continue;
    return "The " + std::string(value.name) + " holds " + Describe(value.value[at]) + "; nothing was sent.";
  }
  return {};
}

}  // namespace velmora::provider
