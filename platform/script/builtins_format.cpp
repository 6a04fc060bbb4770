// FormatNumber, FormatCurrency and FormatPercent in the engine's locale (English, United States):
// "," between groups of three digits, "." before the decimals, two decimals unless told, "$" before
// an amount, and amounts below zero in parentheses. Halves round away from zero.
#include <cmath>
#include <cstdio>

#include "platform/script/builtins.h"
#include "platform/script/conversions.h"
#include "platform/script/errors.h"

namespace velmora::script {

namespace {

constexpr int16_t kTristateTrue = -1;
constexpr int16_t kTristateFalse = 0;
constexpr int16_t kUseDefault = -2;
constexpr int kLocaleDecimals = 2;
constexpr int kMaxDecimals = 99;

// A tri-state argument: its value, or `otherwise` when left out or vbUseDefault.
bool Tristate(const std::vector<Value>& a, size_t i, bool otherwise) {
  if (!HasArg(a, i)) return otherwise;
  const int32_t v = ToLong(a[i]);
  if (v == kUseDefault) return otherwise;
  if (v != kTristateTrue && v != kTristateFalse && v != 1) Raise(error::kInvalidCall);
  return v != kTristateFalse;
}

struct Style {
  const char* prefix = "";
  const char* suffix = "";
  bool parensByDefault = false;
  double scale = 1;
};

// Arguments: value, decimals, leading digit, parentheses for negatives, digit groups.
Value Format(std::vector<Value>& a, const Style& style) {
  const double value = ToDouble(a[0]) * style.scale;
  int decimals = HasArg(a, 1) ? ToLong(a[1]) : -1;
  if (decimals < -1 || decimals > kMaxDecimals) Raise(error::kInvalidCall);
  if (decimals == -1) decimals = kLocaleDecimals;
  const bool leadingDigit = Tristate(a, 2, true);
  const bool parens = Tristate(a, 3, style.parensByDefault);
  const bool groups = Tristate(a, 4, true);

  double magnitude = std::fabs(value);
  if (decimals <= 15) {
    const double power = std::pow(10.0, decimals);
    if (std::isfinite(magnitude * power)) magnitude = std::round(magnitude * power) / power;
  }
  std::vector<char> buffer(static_cast<size_t>(decimals) + 400);
  std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, magnitude);
  std::string digits = buffer.data();
  const size_t point = digits.find('.');
  std::string whole = digits.substr(0, point);
  const std::string fraction = point == std::string::npos ? std::string() : digits.substr(point);
  if (whole == "0" && !leadingDigit) whole.clear();
  std::string text = style.prefix;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (groups && i > 0 && (whole.size() - i) % 3 == 0) text += ',';
    text += whole[i];
  }
  text += fraction + style.suffix;
  const bool negative = value < 0 && (std::round(std::fabs(value) * std::pow(10.0, std::min(decimals, 15))) != 0);
  if (negative) text = parens ? "(" + text + ")" : "-" + text;
  return Value::Str(std::move(text));
}

Value FormatNumber(Interpreter&, std::vector<Value>& a) { return Format(a, Style{}); }
Value FormatCurrency(Interpreter&, std::vector<Value>& a) { return Format(a, Style{"$", "", true, 1}); }
Value FormatPercent(Interpreter&, std::vector<Value>& a) { return Format(a, Style{"", "%", false, 100}); }

constexpr Builtin kFormatBuiltins[] = {
    {"formatnumber", 1, 5, FormatNumber},
    {"formatcurrency", 1, 5, FormatCurrency},
    {"formatpercent", 1, 5, FormatPercent},
};

}  // namespace

std::span<const Builtin> FormatBuiltins() { return kFormatBuiltins; }

}  // namespace velmora::script
