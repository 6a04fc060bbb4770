#pragma once
// The coercions of the script language. Each throws a RuntimeError as the language does: 13 for
// a value that does not convert, 94 for Null where a value is needed, 6 for a number out of the
// target's range.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/script/value.h"

namespace velmora::script {

// An object's default value (error 91 for Nothing, 438 when it has no default member); any
// other value as it is.
Value Scalar(const Value& v);
// Throws the outcome of an object's member invocation when it failed.
void Check(const Outcome& outcome, std::string_view member);

// A number in text: decimal with optional sign, fraction and exponent, or &H / &O notation,
// with surrounding blanks. nullopt when the text is not a number.
std::optional<double> ParseNumber(std::string_view text);

double ToDouble(const Value& v);
int32_t ToLong(const Value& v);  // rounded half to even
int16_t ToInteger(const Value& v);
uint8_t ToByte(const Value& v);
bool ToBool(const Value& v);
std::string ToText(const Value& v);
double ToDate(const Value& v);  // a date serial from a date, number or date text
// The value as a number for arithmetic: Empty is Integer 0, text becomes Double; Null stays.
Value ToNumeric(const Value& v);

// Round half to even, as the language's conversions do.
double RoundEven(double d);
// A Double as the language shows it: up to `digits` significant digits, exponent form
// ("1E+20", "1.5E-07") outside the plain range.
std::string FormatNumber(double d, int digits = 15);

// The longest text a script can build (64 MiB); beyond it error 14, so that a runaway script
// cannot take the service's memory.
inline constexpr size_t kMaxTextBytes = size_t{64} << 20;
void CheckTextSize(size_t bytes);

// The narrowest of Integer, Long and Double that holds the whole number `d`.
Value NarrowInteger(double d);

}  // namespace velmora::script
