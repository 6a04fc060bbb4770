/*
 * Evaluates the script's binary and unary operators on Values. ApplyBinary picks a helper for each
 * operator. Add, Subtract and Multiply share Arithmetic, which computes in long long or double and
 * narrows the result by Rank. Divide, Mod with integer division, and Power have their own rules;
 * comparisons go through Order and Is compares objects. And, Or, Xor, Eqv and Imp work on bits
 * that ToLogical prepares. Operands are first reduced with Scalar or ToNumeric, a Null operand
 * mostly gives Null, and range, division and type errors go through Raise.
 */
#include "platform/script/operators.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/script/conversions.h"
#include "platform/script/dates.h"
#include "platform/script/errors.h"
#include "platform/script/text.h"

namespace velmora::script {

namespace {

// Width of a numeric operand in arithmetic.
enum Rank { kByte = 1, kInteger = 2, kLong = 3, kSingle = 4, kDouble = 5 };

// Boolean ranks with Integer. Every type not listed, Date included, ranks as Double, so date
// arithmetic takes the floating path.
Rank RankOf(const Value& v) {
  switch (v.type()) {
    case VarType::Byte:
      return kByte;
    case VarType::Integer:
    case VarType::Boolean:
      return kInteger;
    case VarType::Long:
      return kLong;
    case VarType::Single:
      return kSingle;
    default:
      return kDouble;
  }
}

// The wider rank wins: Byte with Integer gives Integer, and Integer with Single gives Single.
Rank ResultRank(const Value& a, const Value& b) {
  const Rank ra = RankOf(a), rb = RankOf(b);
  // Single with Long needs a Double to keep the Long's digits.
  if ((ra == kSingle && rb == kLong) || (ra == kLong && rb == kSingle)) return kDouble;
  return ra > rb ? ra : rb;
}

// Raises overflow for infinity or NaN, so a result beyond the Double range is an error rather than
// an infinity.
double Finite(double d) {
  if (!std::isfinite(d)) Raise(error::kOverflow);
  return d;
}

// An integral result in the narrowest type from `rank` upwards that holds it.
Value IntegralResult(long long r, Rank rank) {
  // For example, Byte 200 + Byte 100 gives Integer 300, Integer 32767 + 1 gives Long 32768, and
  // Long 2147483647 + 1 gives Double 2147483648. A Byte result below 0 becomes an Integer.
  if (rank == kByte && r >= 0 && r <= 255) return Value::Byte(static_cast<uint8_t>(r));
  if (rank <= kInteger && r >= -32768 && r <= 32767) return Value::Integer(static_cast<int16_t>(r));
  if (r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max())
    return Value::Long(static_cast<int32_t>(r));
  return Value::Double(static_cast<double>(r));
}

Value FloatingResult(double d, Rank rank) {
  Finite(d);
  // A Single result needs both a Single rank and a value that fits a float, so Single 3e38 * 10
  // becomes Double 3e39.
  if (rank == kSingle && std::fabs(d) <= std::numeric_limits<float>::max())
    return Value::Single(static_cast<float>(d));
  return Value::Double(d);
}

Value DateResult(double d) {
  // A date result outside the valid serial range raises overflow.
  if (!IsValidSerial(d)) Raise(error::kOverflow);
  return Value::Date(d);
}

enum class Arith { Add, Subtract, Multiply };

Value Arithmetic(Arith op, const Value& left, const Value& right) {
  const Value a = ToNumeric(left), b = ToNumeric(right);
  if (a.IsNull() || b.IsNull()) return Value::Null();
  const bool dateA = a.type() == VarType::Date, dateB = b.type() == VarType::Date;
  const Rank rank = ResultRank(a, b);
  // Ranks up to Long compute in long long, where even the largest product of two Longs, about
  // 4.6e18, fits. Narrowing happens only afterwards, in IntegralResult.
  if (rank <= kLong) {
    const long long x = a.AsInt(), y = b.AsInt();
    const long long r = op == Arith::Add ? x + y : op == Arith::Subtract ? x - y : x * y;
    return IntegralResult(r, rank);
  }
  const double x = ToDouble(a), y = ToDouble(b);
  const double r = op == Arith::Add ? x + y : op == Arith::Subtract ? x - y : x * y;
  // Adding with a Date on either side gives a Date. Subtracting gives a Date only for a Date minus
  // a non-Date, so a Date minus a Date is a plain number. Multiplying never gives a Date.
  if (op == Arith::Add && (dateA || dateB)) return DateResult(r);
  if (op == Arith::Subtract && dateA != dateB && dateA) return DateResult(r);
  return FloatingResult(r, rank);
}

Value Concatenate(const Value& left, const Value& right) {
  const Value a = Scalar(left), b = Scalar(right);
  // The result is Null only when both sides are Null; a single Null counts as empty text, so Null
  // & "a" is "a".
  if (a.IsNull() && b.IsNull()) return Value::Null();
  std::string text = a.IsNull() ? std::string() : ToText(a);
  const std::string tail = b.IsNull() ? std::string() : ToText(b);
  // The combined length goes to CheckTextSize before anything is appended.
  CheckTextSize(text.size() + tail.size());
  text += tail;
  return Value::Str(std::move(text));
}

Value Add(const Value& left, const Value& right) {
  const Value a = Scalar(left), b = Scalar(right);
  if (a.IsNull() || b.IsNull()) return Value::Null();
  // "+" joins texts only when both sides are text or Empty and at least one is text, so "1" + "2"
  // is "12". Both "1" + 2 and Empty + Empty go to Arithmetic.
  const bool textA = a.IsString() || a.IsEmpty(), textB = b.IsString() || b.IsEmpty();
  if (textA && textB && (a.IsString() || b.IsString())) return Concatenate(a, b);
  return Arithmetic(Arith::Add, a, b);
}

Value Divide(const Value& left, const Value& right) {
  const Value a = ToNumeric(left), b = ToNumeric(right);
  if (a.IsNull() || b.IsNull()) return Value::Null();
  const double x = ToDouble(a), y = ToDouble(b);
  // 0 / 0 raises overflow; any other value divided by 0 raises division by zero.
  if (y == 0) Raise(x == 0 ? error::kOverflow : error::kDivisionByZero);
  // The result is a Single only when both operands are Single; 7 / 2 with Integers gives Double
  // 3.5.
  const Rank rank = RankOf(a) == kSingle && RankOf(b) == kSingle ? kSingle : kDouble;
  return FloatingResult(x / y, rank);
}

// Integer division and Mod: both operands rounded to integers first.
Value IntegerDivision(bool modulo, const Value& left, const Value& right) {
  const Value a = ToNumeric(left), b = ToNumeric(right);
  if (a.IsNull() || b.IsNull()) return Value::Null();
  const long long x = ToLong(a), y = ToLong(b);
  if (y == 0) Raise(error::kDivisionByZero);
  Rank rank = ResultRank(a, b);
  // Single and Double operands narrow to Long here, since ToLong has made both operands integers.
  if (rank > kLong) rank = kLong;
  const long long r = modulo ? x % y : x / y;
  if (r > std::numeric_limits<int32_t>::max()) Raise(error::kOverflow);
  return IntegralResult(r, rank);
}

Value Power(const Value& left, const Value& right) {
  const Value a = ToNumeric(left), b = ToNumeric(right);
  if (a.IsNull() || b.IsNull()) return Value::Null();
  const double x = ToDouble(a), y = ToDouble(b);
  // A negative base with a fractional exponent, such as (-8) ^ 0.5, raises invalid call, and 0 to
  // a negative power raises division by zero. Every result is a Double, even 2 ^ 3.
  if (x < 0 && y != std::trunc(y)) Raise(error::kInvalidCall);
  if (x == 0 && y < 0) Raise(error::kDivisionByZero);
  return Value::Double(Finite(std::pow(x, y)));
}

// -1, 0 or 1; nullopt when either side is Null.
std::optional<int> Order(const Value& left, const Value& right, OperandHints hints) {
  const Value a = Scalar(left), b = Scalar(right);
  if (a.IsNull() || b.IsNull()) return std::nullopt;
  auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  // Arrays and Error values cannot be ordered, so they raise type mismatch.
  if (a.IsArray() || b.IsArray() || a.type() == VarType::Error || b.type() == VarType::Error)
    Raise(error::kTypeMismatch);
  if (a.IsString() && b.IsString()) return CompareUnits(a.AsString(), b.AsString());
  if (a.IsEmpty() && b.IsEmpty()) return 0;
  // Empty beside text compares as empty text, so Empty = "" is true and Empty < "a".
  if (a.IsString() && b.IsEmpty()) return sign(a.AsString(), std::string());
  if (a.IsEmpty() && b.IsString()) return sign(std::string(), b.AsString());
  if (a.IsString() || b.IsString()) {
    // A number against a text: with a constant written on either side, a text that reads as a
    // number compares as that number; otherwise the number is the lesser.
    const Value& text = a.IsString() ? a : b;
    // With s = "5", s = 5 compares 5 with 5 and is true. Two variables holding "5" and 5 make the
    // text the greater, so that comparison is false. A text that does not read as a number is
    // always the greater.
    if (hints.leftLiteral || hints.rightLiteral) {
      if (const auto number = ParseNumber(text.AsString()))
        return a.IsString() ? sign(*number, ToDouble(b)) : sign(ToDouble(a), *number);
    }
    return a.IsString() ? 1 : -1;
  }
  return sign(ToDouble(a), ToDouble(b));
}

Value Comparison(BinaryOp op, const Value& left, const Value& right, OperandHints hints) {
  const auto order = Order(left, right, hints);
  // A Null operand makes every comparison Null, even Null = Null.
  if (!order) return Value::Null();
  switch (op) {
    case BinaryOp::Equal:
      return Value::Bool(*order == 0);
    case BinaryOp::NotEqual:
      return Value::Bool(*order != 0);
    case BinaryOp::Less:
      return Value::Bool(*order < 0);
    case BinaryOp::Greater:
      return Value::Bool(*order > 0);
    case BinaryOp::LessEqual:
      return Value::Bool(*order <= 0);
    // From ApplyBinary, only GreaterEqual arrives here.
    default:
      return Value::Bool(*order >= 0);
  }
}

// An operand of a logical operator: its bits, and whether it was a Boolean.
struct LogicalOperand {
  // null means the operand was Null. boolean means it was a Boolean or a non-numeric text. rank is
  // the result width used when the other side is not Boolean.
  bool null = false;
  bool boolean = false;
  int32_t bits = 0;
  Rank rank = kInteger;
};

LogicalOperand ToLogical(const Value& value) {
  const Value v = Scalar(value);
  LogicalOperand o;
  switch (v.type()) {
    case VarType::Null:
      o.null = true;
      return o;
    case VarType::Boolean:
      o.boolean = true;
      o.bits = v.AsInt();
      return o;
    // Empty gives bits 0 with Integer rank, so Empty And 5 is Integer 0.
    case VarType::Empty:
      return o;
    case VarType::String:
      // A text that is not a number is used as a Boolean through ToBool. A numeric text becomes a
      // Long, so "6" And 3 is Long 2.
      if (!ParseNumber(v.AsString())) {
        o.boolean = true;
        o.bits = ToBool(v) ? -1 : 0;
        return o;
      }
      o.bits = ToLong(v);
      o.rank = kLong;
      return o;
    default:
      o.bits = ToLong(v);
      // Single, Double and other wide values are reduced with ToLong and ranked as Long.
      o.rank = RankOf(v) > kLong ? kLong : RankOf(v);
      return o;
  }
}

Value Logical(BinaryOp op, const Value& left, const Value& right) {
  const LogicalOperand a = ToLogical(left), b = ToLogical(right);
  const auto bitwise = [op](int32_t x, int32_t y) -> int32_t {
    switch (op) {
      case BinaryOp::And:
        return x & y;
      case BinaryOp::Or:
        return x | y;
      case BinaryOp::Xor:
        return x ^ y;
      case BinaryOp::Eqv:
        return ~(x ^ y);
      default:  // Imp
        return ~x | y;
    }
  };
  if (a.null || b.null) {
    // Null is "unknown": the result is known only where the other operand decides it.
    const LogicalOperand& known = a.null ? b : a;
    if (a.null && b.null) return Value::Null();
    // False And Null is False, 0 And Null is Integer 0, True Or Null is True, and Null Imp True
    // and False Imp Null are True. A non-Boolean known side gives an Integer whatever its rank.
    // Anything else, such as Null And True, stays Null.
    if (op == BinaryOp::And && known.bits == 0) return known.boolean ? Value::Bool(false) : Value::Integer(0);
    if (op == BinaryOp::Or && known.bits == -1) return known.boolean ? Value::Bool(true) : Value::Integer(-1);
    if (op == BinaryOp::Imp) {
      if (a.null && b.bits == -1) return b.boolean ? Value::Bool(true) : Value::Integer(-1);
      if (b.null && a.bits == 0) return a.boolean ? Value::Bool(true) : Value::Integer(-1);
    }
    return Value::Null();
  }
  const int32_t r = bitwise(a.bits, b.bits);
  // Two Booleans give a Boolean. Otherwise a Boolean side takes the other side's width, and two
  // numbers take the wider one. So Byte 12 Or Byte 3 is Byte 15.
  if (a.boolean && b.boolean) return Value::Bool(r != 0);
  Rank rank = a.boolean ? b.rank : b.boolean ? a.rank : (a.rank > b.rank ? a.rank : b.rank);
  if (rank == kByte) return Value::Byte(static_cast<uint8_t>(r & 0xFF));
  if (rank == kInteger) return Value::Integer(static_cast<int16_t>(r));
  return Value::Long(r);
}

Value Identity(const Value& a, const Value& b) {
  // Both sides must be objects; they are the same when their AsObject results compare equal.
  if (!a.IsObject() || !b.IsObject()) Raise(error::kObjectRequired);
  return Value::Bool(a.AsObject() == b.AsObject());
}

}  // namespace

Value ApplyBinary(BinaryOp op, const Value& left, const Value& right, OperandHints hints) {
  switch (op) {
    case BinaryOp::Add:
      return Add(left, right);
    case BinaryOp::Subtract:
      // Unlike Add, these skip the text check and go straight to Arithmetic.
      return Arithmetic(Arith::Subtract, Scalar(left), Scalar(right));
    case BinaryOp::Multiply:
      return Arithmetic(Arith::Multiply, Scalar(left), Scalar(right));
    case BinaryOp::Divide:
      return Divide(left, right);
    case BinaryOp::IntDivide:
      return IntegerDivision(false, left, right);
    case BinaryOp::Mod:
      return IntegerDivision(true, left, right);
    case BinaryOp::Power:
      return Power(left, right);
    case BinaryOp::Concat:
      return Concatenate(left, right);
    case BinaryOp::Equal:
    case BinaryOp::NotEqual:
    case BinaryOp::Less:
    case BinaryOp::Greater:
    case BinaryOp::LessEqual:
    case BinaryOp::GreaterEqual:
      return Comparison(op, left, right, hints);
    case BinaryOp::Is:
      return Identity(left, right);
    default:
      // The remaining operators: And, Or, Xor, Eqv and Imp.
      return Logical(op, left, right);
  }
}

Value ApplyUnary(UnaryOp op, const Value& operand) {
  if (op == UnaryOp::Not) {
    const LogicalOperand o = ToLogical(operand);
    if (o.null) return Value::Null();
    // Not on a Boolean gives a Boolean. On a number it flips the bits within the operand's width:
    // Not Byte 0 is Byte 255, and Not Integer 0 is Integer -1.
    if (o.boolean) return Value::Bool(o.bits == 0);
    if (o.rank == kByte) return Value::Byte(static_cast<uint8_t>(~o.bits & 0xFF));
    if (o.rank == kInteger) return Value::Integer(static_cast<int16_t>(~o.bits));
    return Value::Long(~o.bits);
  }
  const Value v = ToNumeric(operand);
  // Unary "+" returns the ToNumeric result as it is.
  if (op == UnaryOp::Identity || v.IsNull()) return v;
  switch (v.type()) {
    case VarType::Byte:
    case VarType::Boolean:
    case VarType::Integer:
      // Negation widens where needed: -(-32768) is Long 32768, and negating Byte 5 gives Integer
      // -5.
      return IntegralResult(-static_cast<long long>(v.AsInt()), kInteger);
    case VarType::Long:
      return IntegralResult(-static_cast<long long>(v.AsInt()), kLong);
    case VarType::Single:
      return Value::Single(static_cast<float>(-v.AsDouble()));
    case VarType::Date:
      // A negated date is checked against the serial range.
      return DateResult(-v.AsDouble());
    default:
      return Value::Double(-v.AsDouble());
  }
}

bool CompareEqual(const Value& left, const Value& right, OperandHints hints) {
  // Null on either side gives false, not Null.
  const auto order = Order(left, right, hints);
  return order && *order == 0;
}

}  // namespace velmora::script
