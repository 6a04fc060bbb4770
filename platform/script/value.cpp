#include "platform/script/value.h"

#include <algorithm>

namespace velmora::script {

Value Value::Null() {
  Value v;
  v.type_ = VarType::Null;
  return v;
}

Value Value::Bool(bool b) {
  Value v;
  v.type_ = VarType::Boolean;
  v.int_ = b ? -1 : 0;
  return v;
}

Value Value::Integer(int16_t i) {
  Value v;
  v.type_ = VarType::Integer;
  v.int_ = i;
  return v;
}

Value Value::Long(int32_t i) {
  Value v;
  v.type_ = VarType::Long;
  v.int_ = i;
  return v;
}

Value Value::Single(float f) {
  Value v;
  v.type_ = VarType::Single;
  v.double_ = f;
  return v;
}

Value Value::Double(double d) {
  Value v;
  v.type_ = VarType::Double;
  v.double_ = d;
  return v;
}

Value Value::Date(double serial) {
  Value v;
  v.type_ = VarType::Date;
  v.double_ = serial;
  return v;
}

Value Value::Byte(uint8_t b) {
  Value v;
  v.type_ = VarType::Byte;
  v.int_ = b;
  return v;
}

Value Value::Str(std::string s) {
  Value v;
  v.type_ = VarType::String;
  v.text_ = std::move(s);
  return v;
}

Value Value::Obj(std::shared_ptr<Object> o) {
  Value v;
  v.type_ = VarType::Object;
  v.object_ = std::move(o);
  return v;
}

Value Value::Nothing() { return Obj(nullptr); }

Value Value::Arr(std::shared_ptr<Array> a) {
  Value v;
  v.type_ = VarType::Array;
  v.array_ = std::move(a);
  return v;
}

Value Value::Arr(Array a) { return Arr(std::make_shared<Array>(std::move(a))); }

Value Value::Missing() {
  Value v;
  v.type_ = VarType::Error;
  v.missing_ = true;
  return v;
}

bool Value::IsNumber() const {
  switch (type_) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
    case VarType::Boolean:
    case VarType::Byte:
      return true;
    default:
      return false;
  }
}

Array& Value::MutableArray() {
  if (array_.use_count() > 1) array_ = std::make_shared<Array>(*array_);
  return *array_;
}

Array Array::Vector(std::vector<Value> values) {
  Array a;
  a.upper.push_back(static_cast<int32_t>(values.size()) - 1);
  for (const Value& v : values) a.nesting = std::max(a.nesting, NestingOf(v) + 1);
  a.items = std::move(values);
  return a;
}

std::optional<size_t> Array::Offset(const std::vector<int32_t>& indexes) const {
  if (indexes.size() != upper.size() || upper.empty()) return std::nullopt;
  size_t offset = 0;
  size_t stride = 1;
  for (size_t d = 0; d < upper.size(); ++d) {
    if (indexes[d] < 0 || indexes[d] > upper[d]) return std::nullopt;
    offset += static_cast<size_t>(indexes[d]) * stride;
    stride *= static_cast<size_t>(upper[d]) + 1;
  }
  return offset;
}

}  // namespace velmora::script
