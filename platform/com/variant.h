#pragma once
// A small tagged value that keeps the type words of the plug-in contract. A settings record
// travels as type word 0x2000 (array flag, no element type) over a one-dimensional array of
// bytes with lower bound 0.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace velmora::com {

using VARTYPE = uint16_t;
inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_R4 = 4;
inline constexpr VARTYPE VT_R8 = 5;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_UI1 = 17;
inline constexpr VARTYPE VT_ARRAY = 0x2000;

// A text that crosses a plug-in interface.
using BSTR = std::string;

struct SafeArray {
  VARTYPE elementType = VT_UI1;
  int32_t lowerBound = 0;
  std::vector<uint8_t> data;
  bool operator==(const SafeArray&) const = default;
};

struct Variant {
  VARTYPE vt = VT_EMPTY;
  int16_t iVal = 0;
  int32_t lVal = 0;
  float fltVal = 0;
  double dblVal = 0;
  uint8_t bVal = 0;
  BSTR bstrVal;
  std::optional<SafeArray> array;  // "set" when present

  static Variant I2(int16_t v) { Variant x; x.vt = VT_I2; x.iVal = v; return x; }
  static Variant I4(int32_t v) { Variant x; x.vt = VT_I4; x.lVal = v; return x; }
  static Variant R4(float v) { Variant x; x.vt = VT_R4; x.fltVal = v; return x; }
  static Variant R8(double v) { Variant x; x.vt = VT_R8; x.dblVal = v; return x; }
  static Variant UI1(uint8_t v) { Variant x; x.vt = VT_UI1; x.bVal = v; return x; }
  static Variant Bstr(BSTR v) { Variant x; x.vt = VT_BSTR; x.bstrVal = std::move(v); return x; }
  // The settings-record form: type word exactly VT_ARRAY over bytes with lower bound 0.
  static Variant ByteArray(std::vector<uint8_t> bytes) {
    Variant x;
    x.vt = VT_ARRAY;
    x.array = SafeArray{VT_UI1, 0, std::move(bytes)};
    return x;
  }

  bool operator==(const Variant&) const = default;
};

}  // namespace velmora::com
