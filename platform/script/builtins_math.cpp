// Math functions and the random numbers of Rnd / Randomize.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/script/builtins.h"
#include "platform/script/conversions.h"
#include "platform/script/dates.h"
#include "platform/script/errors.h"
#include "platform/script/interpreter.h"
#include "platform/script/operators.h"

namespace velmora::script {

namespace {

// A Double function of one argument; Null gives Null.
template <double (*F)(double)>
Value DoubleFunction(Interpreter&, std::vector<Value>& a) {
  // Null passes through before any conversion, so Sqr(Null) gives Null rather than an error.
  if (a[0].IsNull()) return Value::Null();
  const double r = F(ToDouble(a[0]));
  // An infinite or NaN result raises Overflow: Exp(1000) is infinite in a double, so it fails
  // here.
  if (!std::isfinite(r)) Raise(error::kOverflow);
  return Value::Double(r);
}

double Atan(double x) { return std::atan(x); }
double Cosine(double x) { return std::cos(x); }
double Sine(double x) { return std::sin(x); }
double Tangent(double x) { return std::tan(x); }
double Exponential(double x) { return std::exp(x); }

double Logarithm(double x) {
  // Zero and negatives are refused before std::log, so Log(0) raises Invalid call rather than
  // reaching the Overflow check with minus infinity.
  if (x <= 0) Raise(error::kInvalidCall);
  return std::log(x);
}

double SquareRoot(double x) {
  // Negatives are refused here, so the NaN that std::sqrt would give never reaches the Overflow
  // check.
  if (x < 0) Raise(error::kInvalidCall);
  return std::sqrt(x);
}

Value Abs(Interpreter&, std::vector<Value>& a) {
  const Value v = ToNumeric(a[0]);
  if (v.IsNull()) return v;
  // Booleans become Integer 1 or 0, so any true value gives 1.
  if (v.type() == VarType::Boolean) return Value::Integer(static_cast<int16_t>(v.AsBool() ? 1 : 0));
  // Only values below zero are negated, through the language's unary minus applied to the
  // converted value.
  return ToDouble(v) < 0 ? ApplyUnary(UnaryOp::Negate, v) : v;
}

Value Sgn(Interpreter&, std::vector<Value>& a) {
  if (a[0].IsNull()) return Value::Null();
  const double d = ToDouble(a[0]);
  return Value::Integer(static_cast<int16_t>(d > 0 ? 1 : (d < 0 ? -1 : 0)));
}

// Int (toward minus infinity) and Fix (toward zero) keep the argument's type.
Value WholePart(const Value& arg, bool toward_zero) {
  const Value v = ToNumeric(arg);
  if (v.IsNull()) return v;
  // Int(-2.5) floors to -3 while Fix(-2.5) truncates to -2; for 2.5 both give 2. Whole-number
  // types have no fraction and come back unchanged.
  switch (v.type()) {
    case VarType::Boolean:
      return Value::Integer(static_cast<int16_t>(v.AsInt()));
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
      return v;
    case VarType::Single:
      return Value::Single(static_cast<float>(toward_zero ? std::trunc(v.AsDouble()) : std::floor(v.AsDouble())));
    case VarType::Date:
      return Value::Date(toward_zero ? std::trunc(v.AsDouble()) : std::floor(v.AsDouble()));
    default:
      return Value::Double(toward_zero ? std::trunc(v.AsDouble()) : std::floor(v.AsDouble()));
  }
}

Value Int(Interpreter&, std::vector<Value>& a) { return WholePart(a[0], false); }
Value Fix(Interpreter&, std::vector<Value>& a) { return WholePart(a[0], true); }

Value Round(Interpreter&, std::vector<Value>& a) {
  const Value v = ToNumeric(a[0]);
  if (v.IsNull()) return v;
  const int32_t places = HasArg(a, 1) ? ToLong(a[1]) : 0;
  // Negative places are checked only after Null is let through, so Round(Null, -1) gives Null.
  if (places < 0) Raise(error::kInvalidCall);
  if (v.type() == VarType::Integer || v.type() == VarType::Long || v.type() == VarType::Byte) return v;
  if (v.type() == VarType::Boolean) return Value::Integer(static_cast<int16_t>(v.AsInt()));
  // More than 22 places still scales by only 1e22. Round(1.23456, 2) scales by 100, rounds 123.456
  // with RoundEven and divides back to 1.23.
  const double scale = std::pow(10.0, places > 22 ? 22 : places);
  const double d = ToDouble(v);
  // A scaled value of 1e300 or more is returned unrounded, which keeps the product from
  // overflowing into infinity.
  const double r = std::fabs(d * scale) < 1e300 ? RoundEven(d * scale) / scale : d;
  if (v.type() == VarType::Single) return Value::Single(static_cast<float>(r));
  if (v.type() == VarType::Date) return Value::Date(r);
  return Value::Double(r);
}

// The language's generator: a 24-bit linear congruential sequence.
float NextRandom(uint32_t& seed) {
  // The seed stays within 24 bits, so the quotient lies in [0, 1): a seed of 8388608 gives 0.5.
  seed = (seed * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
  return static_cast<float>(seed) / 16777216.0f;
}

Value Rnd(Interpreter& in, std::vector<Value>& a) {
  uint32_t& seed = in.randomSeed();
  if (HasArg(a, 0)) {
    const double n = ToDouble(a[0]);
    // Rnd(0) repeats the last number without advancing the sequence.
    if (n == 0) return Value::Single(in.lastRandom());
    if (n < 0) {
      // A negative argument always gives the same number for the same argument.
      const float f = static_cast<float>(n);
      uint32_t bits = 0;
      std::memcpy(&bits, &f, sizeof bits);
      // The seed comes from the argument's single-precision bits and is then advanced below like
      // any other call, so equal arguments give equal results.
      seed = (bits + (bits >> 24)) & 0xFFFFFFu;
    }
  }
  in.lastRandom() = NextRandom(seed);
  return Value::Single(in.lastRandom());
}

// RGB: red + green * 256 + blue * 65536; each part above 255 counts as 255.
Value Rgb(Interpreter&, std::vector<Value>& a) {
  int32_t color = 0;
  for (size_t i = 0; i < 3; ++i) {
    const int32_t part = ToLong(a[i]);
    // Only negatives raise; parts above 255 are clamped, so Rgb(255, 128, 300) is 255 + 128*256 +
    // 255*65536 = 16744703.
    if (part < 0) Raise(error::kInvalidCall);
    color |= std::min(part, 255) << (8 * i);
  }
  return Value::Long(color);
}

// Each entry holds the lower-case name, the smallest and largest argument count, and the function.
constexpr Builtin kMathBuiltins[] = {
    {"rgb", 3, 3, Rgb},
    {"abs", 1, 1, Abs},       {"atn", 1, 1, DoubleFunction<Atan>},        {"cos", 1, 1, DoubleFunction<Cosine>},
    {"exp", 1, 1, DoubleFunction<Exponential>},                          {"fix", 1, 1, Fix},
    {"int", 1, 1, Int},       {"log", 1, 1, DoubleFunction<Logarithm>},  {"rnd", 0, 1, Rnd},
    {"round", 1, 2, Round},   {"sgn", 1, 1, Sgn},                        {"sin", 1, 1, DoubleFunction<Sine>},
    {"sqr", 1, 1, DoubleFunction<SquareRoot>},                           {"tan", 1, 1, DoubleFunction<Tangent>},
};

}  // namespace

void Randomize(Interpreter& in, std::optional<double> seed) {
  const double value = seed ? *seed : SecondsSinceMidnight();
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const auto mix = static_cast<uint32_t>((bits >> 32) ^ bits);
  // Bits 8 to 23 come from the low 16 bits of the mixed double, while bits 0 to 7 stay from the
  // old seed: a mix ending in 0x1234 with a seed of 0x0000AB gives 0x1234AB.
  in.randomSeed() = ((mix & 0xFFFF) << 8 | (in.randomSeed() & 0xFF)) & 0xFFFFFFu;
}

std::span<const Builtin> MathBuiltins() { return kMathBuiltins; }

}  // namespace velmora::script
