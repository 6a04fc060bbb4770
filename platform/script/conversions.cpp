#include "platform/script/conversions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/script/dates.h"
#include "platform/script/errors.h"
#include "platform/script/text.h"

namespace velmora::script {

// Calls the member with the empty name as a property get with no arguments. An object given back
// as the default value is refused with 438 instead of being reduced again.
Value Scalar(const Value& v) {
  if (!v.IsObject()) return v;
  if (!v.AsObject()) Raise(error::kObjectNotSet);
  std::vector<Value> args;
  Value result;
  Check(v.AsObject()->Invoke("", Access::Get, args, result), "");
  if (result.IsObject()) Raise(error::kNoSuchMember);
  return result;
}

void Check(const Outcome& outcome, std::string_view member) {
  if (outcome.ok()) return;
  // An outcome that carries only a number is raised by that number alone. The member name is
  // passed only for kNoSuchMember, so only that message names the member.
  if (outcome.description.empty() && outcome.source.empty())
    Raise(outcome.number, outcome.number == error::kNoSuchMember ? member : std::string_view());
  RuntimeError e;
  e.number = outcome.number;
  e.description = outcome.description.empty() ? ErrorText(outcome.number) : outcome.description;
  e.source = outcome.source.empty() ? std::string(kRuntimeErrorSource) : outcome.source;
  e.trappable = outcome.number != error::kAborted;  // an object saw the engine stopped
  throw e;
}

std::optional<double> ParseNumber(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  const std::string_view s = text.substr(b, e - b);
  if (s.empty()) return std::nullopt;
  // "&H" or "&O" needs at least one digit after it. "&H" alone falls to the decimal grammar below
  // and fails there.
  if (s.size() > 2 && s[0] == '&' && (s[1] == 'h' || s[1] == 'H' || s[1] == 'o' || s[1] == 'O')) {
    const bool hex = s[1] == 'h' || s[1] == 'H';
    uint64_t value = 0;
    for (size_t i = 2; i < s.size(); ++i) {
      const char c = LowerAscii(s[i]);
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (digit < 0 || (!hex && digit > 7)) return std::nullopt;
      value = value * (hex ? 16 : 8) + static_cast<uint64_t>(digit);
      // Values above 32 bits are refused at once, so the 64-bit accumulator cannot overflow on
      // long digit runs.
      if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    // Up to four hex digits are an Integer, more a Long: both signed.
    if (hex && s.size() - 2 <= 4) return static_cast<double>(static_cast<int16_t>(value));
    return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(value)));
  }
  size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  // The exponent letter D is accepted like E, so it is rewritten before strtod reads the text.
  std::string copy(s);
  for (char& c : copy)
    if (c == 'd' || c == 'D') c = 'e';
  const double d = std::strtod(copy.c_str(), nullptr);
  // Text that passes the grammar but overflows, such as "1E400", gives infinity from strtod and is
  // refused here.
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

double ToDouble(const Value& v) {
  switch (v.type()) {
    case VarType::Empty:
      return 0;
    case VarType::Null:
      Raise(error::kInvalidUseOfNull);
    case VarType::Boolean:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
      return v.AsInt();
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
      return v.AsDouble();
    case VarType::String:
      if (auto d = ParseNumber(v.AsString())) return *d;
      Raise(error::kTypeMismatch);
    case VarType::Object:
      return ToDouble(Scalar(v));
    default:
      Raise(error::kTypeMismatch);
  }
}

double RoundEven(double d) {
  const double r = std::round(d);
  // Only exact halves go to the even neighbour: 2.5 gives 2 * round(1.25) = 2, 3.5 gives 2 *
  // round(1.75) = 4, and -2.5 gives -2. Other fractions keep std::round.
  if (std::fabs(d - std::trunc(d)) == 0.5) return 2.0 * std::round(d / 2.0);
  return r;
}

int32_t ToLong(const Value& v) {
  const double d = RoundEven(ToDouble(v));
  // The test is written negated so that a NaN, which fails every comparison, also raises an
  // overflow instead of reaching the cast.
  if (!(d >= -2147483648.0 && d <= 2147483647.0)) Raise(error::kOverflow);
  return static_cast<int32_t>(d);
}

int16_t ToInteger(const Value& v) {
  const double d = RoundEven(ToDouble(v));
  if (!(d >= -32768.0 && d <= 32767.0)) Raise(error::kOverflow);
  return static_cast<int16_t>(d);
}

uint8_t ToByte(const Value& v) {
  const double d = RoundEven(ToDouble(v));
  if (!(d >= 0.0 && d <= 255.0)) Raise(error::kOverflow);
  return static_cast<uint8_t>(d);
}

bool ToBool(const Value& v) {
  switch (v.type()) {
    case VarType::Empty:
      return false;
    case VarType::Null:
      Raise(error::kInvalidUseOfNull);
    case VarType::String: {
      const std::string& s = v.AsString();
      // Text "True" or "False" in any letter case converts directly. Other text must be a number,
      // nonzero meaning True, so "0" is False and "abc" raises a type mismatch.
      if (EqualNoCase(s, "true")) return true;
      if (EqualNoCase(s, "false")) return false;
      if (auto d = ParseNumber(s)) return *d != 0;
      Raise(error::kTypeMismatch);
    }
    case VarType::Object:
      return ToBool(Scalar(v));
    default:
      return ToDouble(v) != 0;
  }
}

std::string FormatNumber(double d, int digits) {
  // Zero, negative zero included, returns "0" directly, where %G would print "-0" for the latter.
  if (d == 0) return "0";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*G", digits, d);
  return buffer;
}

std::string ToText(const Value& v) {
  switch (v.type()) {
    case VarType::Empty:
      return {};
    case VarType::Null:
      Raise(error::kInvalidUseOfNull);
    case VarType::Boolean:
      return v.AsBool() ? "True" : "False";
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
      return std::to_string(v.AsInt());
    case VarType::Single:
      return FormatNumber(v.AsDouble(), 7);
    case VarType::Double:
      return FormatNumber(v.AsDouble());
    case VarType::Date:
      return FormatGeneralDate(v.AsDouble());
    case VarType::String:
      return v.AsString();
    case VarType::Object:
      return ToText(Scalar(v));
    default:
      Raise(error::kTypeMismatch);
  }
}

double ToDate(const Value& v) {
  double serial = 0;
  if (v.IsString()) {
    // Date text is tried before plain numbers, so "1/2/2024" is a date while "45000" in a string
    // is read as the serial 45000. Either result must then lie in the valid date range.
    if (auto parsed = ParseDate(v.AsString())) serial = *parsed;
    else if (auto number = ParseNumber(v.AsString())) serial = *number;
    else Raise(error::kTypeMismatch);
  } else {
    serial = ToDouble(v);
  }
  if (!IsValidSerial(serial)) Raise(error::kOverflow);
  return serial;
}

Value ToNumeric(const Value& v) {
  switch (v.type()) {
    case VarType::Empty:
      return Value::Integer(0);
    case VarType::Null:
      return v;
    case VarType::String:
      return Value::Double(ToDouble(v));
    case VarType::Object:
      return ToNumeric(Scalar(v));
    default:
      if (v.IsNumber()) return v;
      Raise(error::kTypeMismatch);
  }
}

void CheckTextSize(size_t bytes) {
  if (bytes > kMaxTextBytes) Raise(error::kOutOfStringSpace);
}

Value NarrowInteger(double d) {
  // 40000 is too big for an Integer and comes back as Long 40000. 3E9 exceeds a Long and stays a
  // Double.
  if (d >= -32768.0 && d <= 32767.0) return Value::Integer(static_cast<int16_t>(d));
  if (d >= -2147483648.0 && d <= 2147483647.0) return Value::Long(static_cast<int32_t>(d));
  return Value::Double(d);
}

}  // namespace velmora::script
