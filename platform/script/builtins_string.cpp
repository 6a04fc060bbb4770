// String functions. Positions and lengths count UTF-16 code units, from 1, as the language's
// strings do (text.h); Asc, Chr and String with a code use code page 1252 (code_page.h).
#include <cstdio>

#include "platform/script/builtins.h"
#include "platform/script/code_page.h"
#include "platform/script/conversions.h"
#include "platform/script/errors.h"
#include "platform/script/letter_case.h"
#include "platform/script/text.h"

namespace velmora::script {

namespace {

// A count or position argument: a whole number that must not be negative.
size_t Count(const Value& v) {
  const int32_t n = ToLong(v);
  if (n < 0) Raise(error::kInvalidCall);
  return static_cast<size_t>(n);
}

// A start position: 1 or more.
size_t Start(const Value& v) {
  const int32_t n = ToLong(v);
  if (n < 1) Raise(error::kInvalidCall);
  return static_cast<size_t>(n);
}

// The 1-based unit position of a match at a byte offset.
int32_t UnitPosition(const UnitIndex& index, size_t byteOffset) {
  return static_cast<int32_t>(index.UnitsBefore(byteOffset) + 1);
}

// The text as a text comparison searches and orders it. Folding keeps each character's unit
// count (no letter and its other case lie on either side of U+FFFF), so positions agree.
std::string Folded(const std::string& s, bool text) { return text ? CaseFolded(s) : s; }

Value Len(Interpreter&, std::vector<Value>& a) {
  if (a[0].IsNull()) return Value::Null();
  return Value::Long(static_cast<int32_t>(UnitCount(ToText(a[0]))));
}

Value Left(Interpreter&, std::vector<Value>& a) {
  const size_t n = Count(a[1]);
  if (a[0].IsNull()) return Value::Null();
  return Value::Str(UnitSubstring(ToText(a[0]), 0, n));
}

Value Right(Interpreter&, std::vector<Value>& a) {
  const size_t n = Count(a[1]);
  if (a[0].IsNull()) return Value::Null();
  const std::string s = ToText(a[0]);
  const size_t count = UnitCount(s);
  return Value::Str(UnitSubstring(s, count > n ? count - n : 0, n));
}

Value Mid(Interpreter&, std::vector<Value>& a) {
  const size_t start = Start(a[1]);
  const size_t n = HasArg(a, 2) ? Count(a[2]) : std::string::npos;
  if (a[0].IsNull()) return Value::Null();
  return Value::Str(UnitSubstring(ToText(a[0]), start - 1, n));
}

Value InStr(Interpreter&, std::vector<Value>& a) {
  size_t first = 0;
  size_t start = 1;
  if (a.size() >= 3) {
    if (a[0].IsNull()) Raise(error::kInvalidUseOfNull);
    start = Start(a[0]);
    first = 1;
  }
  if (AnyNull(a, {first, first + 1})) return Value::Null();
  const bool text = a.size() == 4 && TextCompare(a, 3);
  const std::string haystack = Folded(ToText(a[first]), text);
  const std::string needle = Folded(ToText(a[first + 1]), text);
  const UnitIndex index(haystack);
  if (start > index.Units()) return Value::Long(0);
  if (needle.empty()) return Value::Long(static_cast<int32_t>(start));
  // A start inside a pair searches from the pair's end: no match begins at its second half.
  const size_t pos = haystack.find(needle, index.ByteOffset(start - 1, true));
  return Value::Long(pos == std::string::npos ? 0 : UnitPosition(index, pos));
}

Value InStrRev(Interpreter&, std::vector<Value>& a) {
  if (AnyNull(a, {0, 1})) return Value::Null();
  const bool text = TextCompare(a, 3);
  const std::string haystack = Folded(ToText(a[0]), text);
  const std::string needle = Folded(ToText(a[1]), text);
  const UnitIndex index(haystack);
  const size_t count = index.Units();
  int32_t start = HasArg(a, 2) ? ToLong(a[2]) : -1;
  if (start == 0 || start < -1) Raise(error::kInvalidCall);
  if (start == -1) start = static_cast<int32_t>(count);
  if (static_cast<size_t>(start) > count) return Value::Long(0);
  if (needle.empty()) return Value::Long(start);
  // The match must end by here; a pair cut in half by `start` is not taken.
  const size_t end = index.ByteOffset(static_cast<size_t>(start), false);
  if (needle.size() > end) return Value::Long(0);
  const size_t pos = haystack.rfind(needle, end - needle.size());
  return Value::Long(pos == std::string::npos ? 0 : UnitPosition(index, pos));
}

Value LCase(Interpreter&, std::vector<Value>& a) {
  if (a[0].IsNull()) return Value::Null();
  return Value::Str(LowerCase(ToText(a[0])));
}

Value UCase(Interpreter&, std::vector<Value>& a) {
  if (a[0].IsNull()) return Value::Null();
  return Value::Str(UpperCase(ToText(a[0])));
}

Value TrimSides(const Value& v, bool left, bool right) {
  if (v.IsNull()) return Value::Null();
  const std::string s = ToText(v);
  size_t b = 0, e = s.size();
  if (left)
    while (b < e && s[b] == ' ') ++b;
  if (right)
    while (e > b && s[e - 1] == ' ') --e;
  return Value::Str(s.substr(b, e - b));
}

Value Trim(Interpreter&, std::vector<Value>& a) { return TrimSides(a[0], true, true); }
Value LTrim(Interpreter&, std::vector<Value>& a) { return TrimSides(a[0], true, false); }
Value RTrim(Interpreter&, std::vector<Value>& a) { return TrimSides(a[0], false, true); }

Value Replace(Interpreter&, std::vector<Value>& a) {
  if (AnyNull(a, {0, 1, 2})) Raise(error::kInvalidUseOfNull);
  const std::string source = ToText(a[0]);
  const std::string find = ToText(a[1]);
  const std::string with = ToText(a[2]);
  const size_t start = HasArg(a, 3) ? Start(a[3]) : 1;
  const int32_t limit = HasArg(a, 4) ? ToLong(a[4]) : -1;
  if (limit < -1) Raise(error::kInvalidCall);
  const bool text = TextCompare(a, 5);
  // The result begins at `start`, as the language's Replace does.
  const std::string s = UnitSubstring(source, start - 1, std::string::npos);
  if (find.empty() || limit == 0) return Value::Str(s);
  const TextFinder finder(s, find, text);
  std::string out;
  size_t pos = 0;
  int32_t done = 0;
  while (limit == -1 || done < limit) {
    const auto hit = finder.Find(pos);
    if (!hit) break;
    out.append(s, pos, hit->begin - pos);
    out += with;
    CheckTextSize(out.size());
    pos = hit->end;
    ++done;
  }
  out.append(s, pos, std::string::npos);
  CheckTextSize(out.size());
  return Value::Str(std::move(out));
}

Value Space(Interpreter&, std::vector<Value>& a) {
  const size_t n = Count(a[0]);
  CheckTextSize(n);
  return Value::Str(std::string(n, ' '));
}

Value StringOf(Interpreter&, std::vector<Value>& a) {
  const size_t n = Count(a[0]);
  if (a[1].IsNull()) return Value::Null();
  std::string unit;
  if (a[1].IsString()) {
    if (a[1].AsString().empty()) Raise(error::kInvalidCall);
    unit = UnitSubstring(a[1].AsString(), 0, 1);
  } else {
    unit = EncodeUtf8(CodePageCharacter(static_cast<uint8_t>(ToLong(a[1]) & 0xFF)));
  }
  CheckTextSize(n * unit.size());
  std::string out;
  out.reserve(n * unit.size());
  for (size_t i = 0; i < n; ++i) out += unit;
  return Value::Str(std::move(out));
}

// A character above U+FFFF stays whole: its two units reversed would be no character at all.
Value StrReverse(Interpreter&, std::vector<Value>& a) {
  const std::string s = ToText(a[0]);
  const auto offsets = CharOffsets(s);
  std::string out;
  out.reserve(s.size());
  for (size_t i = offsets.size() - 1; i > 0; --i) out.append(s, offsets[i - 1], offsets[i] - offsets[i - 1]);
  return Value::Str(std::move(out));
}

Value StrComp(Interpreter&, std::vector<Value>& a) {
  if (AnyNull(a, {0, 1})) return Value::Null();
  const bool text = TextCompare(a, 2);
  const std::string x = Folded(ToText(a[0]), text), y = Folded(ToText(a[1]), text);
  return Value::Integer(static_cast<int16_t>(CompareUnits(x, y)));
}

// A text that must not be empty: Asc and AscW read its first character.
std::string NonEmptyText(const Value& v) {
  std::string s = ToText(v);
  if (s.empty()) Raise(error::kInvalidCall);
  return s;
}

// The code page byte of the first character; a stray byte is its own.
Value Asc(Interpreter&, std::vector<Value>& a) {
  const std::string s = NonEmptyText(a[0]);
  const uint32_t cp = CodePointAt(s, 0);
  return Value::Integer(static_cast<int16_t>(CharLength(s, 0) == 1 ? cp : CodePageByte(cp)));
}

// The first UTF-16 unit as a signed 16-bit number: 가 (U+AC00) is -21504.
Value AscW(Interpreter&, std::vector<Value>& a) {
  return Value::Integer(static_cast<int16_t>(FirstUnitAt(NonEmptyText(a[0]), 0)));
}

Value Chr(Interpreter&, std::vector<Value>& a) {
  const int32_t code = ToLong(a[0]);
  if (code < 0 || code > 255) Raise(error::kInvalidCall);
  return Value::Str(EncodeUtf8(CodePageCharacter(static_cast<uint8_t>(code))));
}

Value ChrW(Interpreter&, std::vector<Value>& a) {
  int32_t code = ToLong(a[0]);
  if (code < -32768 || code > 65535) Raise(error::kInvalidCall);
  if (code < 0) code += 65536;
  if (code >= 0xD800 && code <= 0xDFFF) code = kReplacementCharacter;  // a lone surrogate has no UTF-8 form
  return Value::Str(EncodeUtf8(static_cast<uint32_t>(code)));
}

// Hex and Oct: negative Integers show 16 bits, other negatives 32 bits.
Value InRadix(const Value& v, int bitsPerDigit) {
  if (v.IsNull()) return Value::Null();
  const Value n = ToNumeric(v);
  const int32_t value = ToLong(n);
  uint32_t bits = static_cast<uint32_t>(value);
  if (value < 0 && (n.type() == VarType::Integer || n.type() == VarType::Byte || n.type() == VarType::Boolean))
    bits &= 0xFFFF;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[bits & ((1u << bitsPerDigit) - 1)]);
    bits >>= bitsPerDigit;
  } while (bits);
  return Value::Str(std::move(out));
}

Value Hex(Interpreter&, std::vector<Value>& a) { return InRadix(a[0], 4); }
Value Oct(Interpreter&, std::vector<Value>& a) { return InRadix(a[0], 3); }

// Escape: letters, digits and @*_+-./ stay; other characters become %XX below 256, else %uXXXX
// (characters beyond 16 bits as their two surrogates).
Value Escape(Interpreter&, std::vector<Value>& a) {
  if (a[0].IsNull()) return Value::Null();
  static constexpr std::string_view kKept = "@*_+-./";
  const std::string s = ToText(a[0]);
  std::string out;
  char hex[16];
  for (size_t pos = 0; pos < s.size(); pos += CharLength(s, pos)) {
    const uint32_t cp = CodePointAt(s, pos);
    const bool plain = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') ||
                       (cp < 0x80 && kKept.find(static_cast<char>(cp)) != std::string_view::npos);
    if (plain) {
      out += static_cast<char>(cp);
    } else if (cp < 0x100) {
      std::snprintf(hex, sizeof hex, "%%%02X", cp);
      out += hex;
    } else if (cp < 0x10000) {
      std::snprintf(hex, sizeof hex, "%%u%04X", cp);
      out += hex;
    } else {
      std::snprintf(hex, sizeof hex, "%%u%04X", 0xD800 + ((cp - 0x10000) >> 10));
      out += hex;
      std::snprintf(hex, sizeof hex, "%%u%04X", 0xDC00 + ((cp - 0x10000) & 0x3FF));
      out += hex;
    }
    CheckTextSize(out.size());
  }
  return Value::Str(std::move(out));
}

// The value of `count` hex digits at s[pos], or -1.
int32_t HexAt(std::string_view s, size_t pos, size_t count) {
  if (pos + count > s.size()) return -1;
  int32_t value = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    const char c = LowerAscii(s[i]);
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// Unescape: %XX and %uXXXX back to characters; anything else stays as it is.
Value Unescape(Interpreter&, std::vector<Value>& a) {
  if (a[0].IsNull()) return Value::Null();
  const std::string s = ToText(a[0]);
  std::string out;
  for (size_t i = 0; i < s.size();) {
    int32_t cp = -1;
    size_t used = 1;
    if (s[i] == '%') {
      if (i + 1 < s.size() && LowerAscii(s[i + 1]) == 'u') {
        cp = HexAt(s, i + 2, 4);
        used = 6;
        const int32_t low = cp >= 0xD800 && cp <= 0xDBFF && i + 7 < s.size() && s[i + 6] == '%' &&
                                    LowerAscii(s[i + 7]) == 'u'
                                ? HexAt(s, i + 8, 4)
                                : -1;
        if (low >= 0xDC00 && low <= 0xDFFF) {
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          used = 12;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
          cp = kReplacementCharacter;  // a lone surrogate has no UTF-8 form
        }
      } else {
        cp = HexAt(s, i + 1, 2);
        used = 3;
      }
    }
    if (cp < 0) {
      out += s[i];
      ++i;
    } else {
      out += EncodeUtf8(static_cast<uint32_t>(cp));
      i += used;
    }
  }
  return Value::Str(std::move(out));
}

constexpr Builtin kStringBuiltins[] = {
    {"escape", 1, 1, Escape},    {"unescape", 1, 1, Unescape},
    {"len", 1, 1, Len},          {"left", 2, 2, Left},       {"right", 2, 2, Right},     {"mid", 2, 3, Mid},
    {"instr", 2, 4, InStr},      {"instrrev", 2, 4, InStrRev}, {"lcase", 1, 1, LCase},  {"ucase", 1, 1, UCase},
    {"trim", 1, 1, Trim},        {"ltrim", 1, 1, LTrim},     {"rtrim", 1, 1, RTrim},     {"replace", 3, 6, Replace},
    {"space", 1, 1, Space},      {"string", 2, 2, StringOf}, {"strreverse", 1, 1, StrReverse},
    {"strcomp", 2, 3, StrComp},  {"asc", 1, 1, Asc},         {"ascw", 1, 1, AscW},       {"chr", 1, 1, Chr},
    {"chrw", 1, 1, ChrW},        {"hex", 1, 1, Hex},         {"oct", 1, 1, Oct},
};

}  // namespace

std::span<const Builtin> StringBuiltins() { return kStringBuiltins; }

}  // namespace velmora::script
