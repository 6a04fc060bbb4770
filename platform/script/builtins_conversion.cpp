// Conversion functions (CBool ... CStr, CDate) and the tests on values (IsEmpty ... TypeName).
#include <cmath>
#include <limits>

#include "platform/script/builtins.h"
#include "platform/script/conversions.h"
#include "platform/script/dates.h"
#include "platform/script/errors.h"

namespace velmora::script {

namespace {

// Each C function leaves the conversion entirely to the matching To helper.
Value CBool(Interpreter&, std::vector<Value>& a) { return Value::Bool(ToBool(a[0])); }
Value CByte(Interpreter&, std::vector<Value>& a) { return Value::Byte(ToByte(a[0])); }
Value CInt(Interpreter&, std::vector<Value>& a) { return Value::Integer(ToInteger(a[0])); }
Value CLng(Interpreter&, std::vector<Value>& a) { return Value::Long(ToLong(a[0])); }
Value CDbl(Interpreter&, std::vector<Value>& a) { return Value::Double(ToDouble(a[0])); }
Value CStr(Interpreter&, std::vector<Value>& a) { return Value::Str(ToText(a[0])); }
Value CDate(Interpreter&, std::vector<Value>& a) { return Value::Date(ToDate(a[0])); }

Value CSng(Interpreter&, std::vector<Value>& a) {
  const double d = ToDouble(a[0]);
  if (std::fabs(d) > std::numeric_limits<float>::max()) Raise(error::kOverflow);
  return Value::Single(static_cast<float>(d));
}

Value IsEmpty(Interpreter&, std::vector<Value>& a) { return Value::Bool(a[0].IsEmpty()); }
Value IsNull(Interpreter&, std::vector<Value>& a) { return Value::Bool(a[0].IsNull()); }
Value IsObject(Interpreter&, std::vector<Value>& a) { return Value::Bool(a[0].IsObject()); }
Value IsArray(Interpreter&, std::vector<Value>& a) { return Value::Bool(a[0].IsArray()); }

Value IsNumeric(Interpreter&, std::vector<Value>& a) {
  const Value& v = a[0];
  // A string is numeric only when ParseNumber accepts it.
  if (v.IsString()) return Value::Bool(ParseNumber(v.AsString()).has_value());
  // Empty counts as numeric, and Date is excluded from the numeric types.
  return Value::Bool(v.IsEmpty() || (v.IsNumber() && v.type() != VarType::Date));
}

Value IsDate(Interpreter&, std::vector<Value>& a) {
  const Value& v = a[0];
  if (v.type() == VarType::Date) return Value::Bool(true);
  // Any other type, numbers included, gives False.
  return Value::Bool(v.IsString() && ParseDate(v.AsString()).has_value());
}

Value VarTypeOf(Interpreter&, std::vector<Value>& a) {
  const Value& v = a[0];
  // Arrays report the Array and Variant codes combined by bitwise OR, narrowed to a 16-bit
  // Integer.
  if (v.IsArray()) return Value::Integer(static_cast<int16_t>(static_cast<int>(VarType::Array) | static_cast<int>(VarType::Variant)));
  return Value::Integer(static_cast<int16_t>(v.type()));
}

Value TypeName(Interpreter&, std::vector<Value>& a) {
  const Value& v = a[0];
  switch (v.type()) {
    case VarType::Empty:
      return Value::Str("Empty");
    case VarType::Null:
      return Value::Str("Null");
    case VarType::Integer:
      return Value::Str("Integer");
    case VarType::Long:
      return Value::Str("Long");
    case VarType::Single:
      return Value::Str("Single");
    case VarType::Double:
      return Value::Str("Double");
    case VarType::Date:
      return Value::Str("Date");
    case VarType::String:
      return Value::Str("String");
    case VarType::Object:
      // An Object holding a null pointer is Nothing; otherwise the object names its own type.
      return Value::Str(v.AsObject() ? v.AsObject()->TypeName() : "Nothing");
    case VarType::Boolean:
      return Value::Str("Boolean");
    case VarType::Byte:
      return Value::Str("Byte");
    case VarType::Array:
      return Value::Str("Variant()");
    default:
      // Any type not listed falls through to "Error".
      return Value::Str("Error");
  }
}

// Every entry takes exactly one argument.
constexpr Builtin kConversionBuiltins[] = {
    {"cbool", 1, 1, CBool},       {"cbyte", 1, 1, CByte},         {"cint", 1, 1, CInt},
    {"clng", 1, 1, CLng},         {"csng", 1, 1, CSng},           {"cdbl", 1, 1, CDbl},
    {"cstr", 1, 1, CStr},         {"cdate", 1, 1, CDate},         {"isempty", 1, 1, IsEmpty},
    {"isnull", 1, 1, IsNull},     {"isobject", 1, 1, IsObject},   {"isarray", 1, 1, IsArray},
    {"isnumeric", 1, 1, IsNumeric}, {"isdate", 1, 1, IsDate},     {"vartype", 1, 1, VarTypeOf},
    {"typename", 1, 1, TypeName},
};

}  // namespace

std::span<const Builtin> ConversionBuiltins() { return kConversionBuiltins; }

}  // namespace velmora::script
