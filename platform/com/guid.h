#pragma once
// Globally unique identifiers as the plug-in contract uses them: class, interface, type
// library and application identifiers, written "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::com {

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  std::array<uint8_t, 8> data4{};

  auto operator<=>(const Guid&) const = default;
  bool IsNull() const { return *this == Guid{}; }

  // Upper-case, with braces.
  std::string ToString() const;
  // Accepts the braced or the bare form, in either case.
  static std::optional<Guid> Parse(std::string_view text);

  // Compile-time form for identifiers fixed in the code; a malformed literal fails to compile.
  static constexpr Guid Literal(std::string_view text) {
    if (text.size() == 38) text = text.substr(1, 36);
    if (text.size() != 36) throw "malformed GUID literal";
    auto hex = [](char c) -> uint32_t {
      if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
      if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
      if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
      throw "malformed GUID literal";
    };
    auto field = [&](size_t pos, size_t digits) {
      uint32_t v = 0;
      for (size_t i = 0; i < digits; ++i) v = v * 16 + hex(text[pos + i]);
      return v;
    };
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
      throw "malformed GUID literal";
    Guid g;
    g.data1 = field(0, 8);
    g.data2 = static_cast<uint16_t>(field(9, 4));
    g.data3 = static_cast<uint16_t>(field(14, 4));
    g.data4[0] = static_cast<uint8_t>(field(19, 2));
    g.data4[1] = static_cast<uint8_t>(field(21, 2));
    for (size_t i = 0; i < 6; ++i) g.data4[2 + i] = static_cast<uint8_t>(field(24 + 2 * i, 2));
    return g;
  }
};

inline constexpr Guid GUID_NULL{};

}  // namespace velmora::com
