#pragma once
// Base64 with the RFC 2045 alphabet (A-Z, a-z, 0-9, "+", "/") and "=" padding, used for mail
// bodies, the AUTH LOGIN exchange and HTTP Basic credentials. The encoder inserts no line breaks;
// the decoder ignores whitespace.

#include <optional>
#include <string>
#include <string_view>

namespace velmora::text {

class Base64Coder {
 public:
  static std::string Encode(std::string_view bytes);

  // Drops whitespace (bytes 7 to 13 and blanks), then decodes groups of four characters. A final
  // group may lack its padding. Gives nothing for a character outside the alphabet, for data after
  // the padding, and for a single character left over at the end.
  static std::optional<std::string> Decode(std::string_view text);

  static bool IsWhitespace(unsigned char c) { return (c >= 7 && c <= 13) || c == ' '; }
};

}  // namespace velmora::text
