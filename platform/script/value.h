#pragma once
// The values of the script language: a tagged Variant with the type words scripts see through
// VarType, arrays with value semantics (shared until written: copy on write), and objects that
// the host or the engine provide behind a small invocation interface.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::script {

enum class VarType : uint16_t {
  Empty = 0,
  Null = 1,
  Integer = 2,
  Long = 3,
  Single = 4,
  Double = 5,
  Currency = 6,
  Date = 7,
  String = 8,
  Object = 9,
  Error = 10,
  Boolean = 11,
  Variant = 12,
  Byte = 17,
  Array = 0x2000,
};

class Object;
struct Array;

class Value {
 public:
  Value() = default;  // Empty

  static Value Null();
  static Value Bool(bool v);
  static Value Integer(int16_t v);
  static Value Long(int32_t v);
  static Value Single(float v);
  static Value Double(double v);
  static Value Date(double serial);  // days since 30 December 1899, time as the fraction
  static Value Byte(uint8_t v);
  static Value Str(std::string v);
  static Value Obj(std::shared_ptr<Object> v);  // a null pointer is Nothing
  static Value Nothing();
  static Value Arr(std::shared_ptr<Array> v);
  static Value Arr(Array v);
  // An argument the caller left out (`F(1, , 3)`); scripts see it as type Error.
  static Value Missing();

  VarType type() const { return type_; }
  bool IsEmpty() const { return type_ == VarType::Empty; }
  bool IsNull() const { return type_ == VarType::Null; }
  bool IsString() const { return type_ == VarType::String; }
  bool IsObject() const { return type_ == VarType::Object; }
  bool IsArray() const { return type_ == VarType::Array; }
  bool IsMissing() const { return type_ == VarType::Error && missing_; }
  // Integer, Long, Single, Double, Date, Boolean or Byte.
  bool IsNumber() const;

  bool AsBool() const { return int_ != 0; }
  int32_t AsInt() const { return int_; }  // Integer, Long, Byte, Boolean (-1/0)
  double AsDouble() const { return double_; }  // Single, Double, Date
  const std::string& AsString() const { return text_; }
  const std::shared_ptr<Object>& AsObject() const { return object_; }
  const Array& AsArray() const { return *array_; }
  // The array for writing; copies it first when another value shares it.
  Array& MutableArray();

 private:
  static Value OfType(VarType type);
  static Value OfInt(VarType type, int32_t i);
  static Value OfDouble(VarType type, double d);

  VarType type_ = VarType::Empty;
  bool missing_ = false;
  int32_t int_ = 0;
  double double_ = 0;
  std::string text_;
  std::shared_ptr<Object> object_;
  std::shared_ptr<Array> array_;
};

// Arrays held in arrays may nest this deep (destroying a value walks down the nesting).
inline constexpr uint32_t kMaxArrayNesting = 64;

// A zero-based array of Variants; the first index varies fastest.
struct Array {
  std::vector<int32_t> upper;  // upper bound of each dimension; -1 for an empty dimension
  std::vector<Value> items;
  bool fixed = false;  // declared with its size (`Dim a(3)`): cannot be resized
  uint32_t nesting = 1;  // at least the depth of arrays within it, this one counted

  static Array Vector(std::vector<Value> items);
  // The element at the given indexes, or nullopt when an index is out of range or the count of
  // indexes differs from the count of dimensions.
  std::optional<size_t> Offset(const std::vector<int32_t>& indexes) const;
};

// How deep arrays nest in a value: 0 for anything but an array.
inline uint32_t NestingOf(const Value& v) { return v.IsArray() ? v.AsArray().nesting : 0; }

// Destroys the values an object held, from the object's destructor. Objects can hold objects
// that hold objects without limit (a list built of dictionaries or class instances), so a
// destruction started inside another one only queues its values, and the outermost one destroys
// the queue in a loop: the stack does not grow with the length of the chain.
void ReleaseValues(std::vector<Value> values);

// Access kinds of a member invocation.
enum class Access {
  Get,     // read a property or call a method (arguments in `args`)
  Put,     // assign: the value is the last element of `args`
  PutRef,  // assign with Set: the object is the last element of `args`
};

// The result of an object's member invocation: number 0 for success, otherwise a runtime error
// number with an optional description and source (empty: the standard text of the number, and
// the engine's runtime error source).
struct Outcome {
  int32_t number = 0;
  std::string description;
  std::string source;

  static Outcome Ok() { return {}; }
  static Outcome Error(int32_t number, std::string description = {}, std::string source = {}) {
    return {number, std::move(description), std::move(source)};
  }
  bool ok() const { return number == 0; }
};

// An object scripts can use: the engine's own (WScript.Shell, FileSystemObject, Err) and any the
// host hands in as a named item. Member names arrive in lower case; the empty name is the default
// member (`obj(1)`, or a value wanted where an object stands).
class Object {
 public:
  virtual ~Object() = default;
  virtual std::string TypeName() const = 0;
  virtual bool HasMember(std::string_view name) const = 0;
  virtual Outcome Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) = 0;
  // For Each over the object: its elements as they are now; false for an object that is no
  // collection.
  virtual bool Enumerate(std::vector<Value>& /*items*/) { return false; }
};

}  // namespace velmora::script
