/*
 * Builds script values through the private OfType factory, which sets the type tag, and then fills
 * exactly one payload field: integers, Byte and Boolean in the integer slot, Single, Double and
 * Date in the double slot. Arrays are held through a shared pointer, so copying a Value shares the
 * array until MutableArray copies it for writing. ReleaseValues turns destruction that would nest
 * through objects into a loop over a thread-local queue, and Array::Offset maps a set of indexes
 * to one flat position in items.
 */
#include "platform/script/value.h"

#include <algorithm>

namespace velmora::script {

Value Value::OfType(VarType type) {
  Value v;
  v.type_ = type;
  return v;
}

Value Value::OfInt(VarType type, int32_t i) {
  Value v = OfType(type);
  v.int_ = i;
  return v;
}

Value Value::OfDouble(VarType type, double d) {
  Value v = OfType(type);
  v.double_ = d;
  return v;
}

Value Value::Null() { return OfType(VarType::Null); }
// True is stored as -1 and false as 0, so AsInt gives the language's -1/0 and AsBool tests for
// nonzero.
Value Value::Bool(bool b) { return OfInt(VarType::Boolean, b ? -1 : 0); }
Value Value::Integer(int16_t i) { return OfInt(VarType::Integer, i); }
Value Value::Long(int32_t i) { return OfInt(VarType::Long, i); }
// The float is widened into the double slot; the tag stays Single.
Value Value::Single(float f) { return OfDouble(VarType::Single, f); }
Value Value::Double(double d) { return OfDouble(VarType::Double, d); }
Value Value::Date(double serial) { return OfDouble(VarType::Date, serial); }
Value Value::Byte(uint8_t b) { return OfInt(VarType::Byte, b); }

Value Value::Str(std::string s) {
  Value v = OfType(VarType::String);
  v.text_ = std::move(s);
  return v;
}

Value Value::Obj(std::shared_ptr<Object> o) {
  Value v = OfType(VarType::Object);
  v.object_ = std::move(o);
  return v;
}

// Nothing is an Object-typed value with a null pointer, not a type of its own.
Value Value::Nothing() { return Obj(nullptr); }

Value Value::Arr(std::shared_ptr<Array> a) {
  Value v = OfType(VarType::Array);
  v.array_ = std::move(a);
  return v;
}

Value Value::Arr(Array a) { return Arr(std::make_shared<Array>(std::move(a))); }

Value Value::Missing() {
  Value v = OfType(VarType::Error);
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
  // A use count above one means another Value shares the array; after the copy this value alone
  // owns it, so writes never show through the other values.
  if (array_.use_count() > 1) array_ = std::make_shared<Array>(*array_);
  return *array_;
}

Array Array::Vector(std::vector<Value> values) {
  Array a;
  // Three values give upper {2}; an empty vector gives -1, the bound of an empty dimension.
  a.upper.push_back(static_cast<int32_t>(values.size()) - 1);
  // An element array of nesting 1 makes this array 2; non-array elements give 0 + 1, the default.
  for (const Value& v : values) a.nesting = std::max(a.nesting, NestingOf(v) + 1);
  a.items = std::move(values);
  return a;
}

void ReleaseValues(std::vector<Value> values) {
  // Each thread has its own flag and queue, so a release on one thread never queues onto
  // another's.
  thread_local bool releasing = false;
  thread_local std::vector<std::vector<Value>> queued;
  if (values.empty()) return;
  if (releasing) {
    try {
      queued.push_back(std::move(values));
    } catch (...) {
      values.clear();  // no memory to queue: destroyed here, deeper on the stack
    }
    return;
  }
  releasing = true;
  // Clearing runs the destructors of held objects, which may call ReleaseValues again; with the
  // flag set, those calls queue instead of recursing.
  values.clear();
  // Each clear may queue more vectors, so the loop runs until the queue stays empty, with a stack
  // depth that does not grow.
  while (!queued.empty()) {
    std::vector<Value> next = std::move(queued.back());
    queued.pop_back();
    next.clear();  // may queue more
  }
  releasing = false;
}

std::optional<size_t> Array::Offset(const std::vector<int32_t>& indexes) const {
  // A count of indexes that differs from the count of dimensions, or an array with no dimensions,
  // yields nullopt.
  if (indexes.size() != upper.size() || upper.empty()) return std::nullopt;
  size_t offset = 0;
  size_t stride = 1;
  for (size_t d = 0; d < upper.size(); ++d) {
    if (indexes[d] < 0 || indexes[d] > upper[d]) return std::nullopt;
    offset += static_cast<size_t>(indexes[d]) * stride;
    // With upper {2,3} (3 by 4), indexes {1,2} give 1*1 + 2*3 = 7.
    stride *= static_cast<size_t>(upper[d]) + 1;
  }
  return offset;
}

}  // namespace velmora::script
