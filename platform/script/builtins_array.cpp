// Array functions.
#include "platform/script/builtins.h"
#include "platform/script/conversions.h"
#include "platform/script/errors.h"
#include "platform/script/parser.h"
#include "platform/script/letter_case.h"

namespace velmora::script {

namespace {

// Raises kTypeMismatch for any non-array, so callers can use the returned reference directly.
const Array& RequireArray(const Value& v) {
  if (!v.IsArray()) Raise(error::kTypeMismatch);
  return v.AsArray();
}

// The dimension argument of UBound / LBound: 1-based, within the array's dimensions.
size_t Dimension(const Array& array, const std::vector<Value>& a) {
  // Defaults to the first dimension. For a two-dimensional array, 0 or 3 raises kSubscript and 2
  // returns index 1.
  const int32_t d = HasArg(a, 1) ? ToLong(a[1]) : 1;
  if (d < 1 || static_cast<size_t>(d) > array.upper.size()) Raise(error::kSubscript);
  return static_cast<size_t>(d) - 1;
}

Value MakeArray(Interpreter&, std::vector<Value>& a) {
  // Copies the arguments into a one-dimensional array. A result whose nesting exceeds
  // kMaxArrayNesting raises kOutOfStack.
  Array array = Array::Vector(a);
  if (array.nesting > kMaxArrayNesting) Raise(error::kOutOfStack);
  return Value::Arr(std::move(array));
}

Value UBound(Interpreter&, std::vector<Value>& a) {
  const Array& array = RequireArray(a[0]);
  // upper holds one upper bound per dimension, indexed from 0.
  return Value::Long(array.upper[Dimension(array, a)]);
}

Value LBound(Interpreter&, std::vector<Value>& a) {
  const Array& array = RequireArray(a[0]);
  // Called only to validate the dimension argument; the lower bound is reported as 0 for every
  // dimension.
  Dimension(array, a);
  return Value::Long(0);
}

Value Split(Interpreter&, std::vector<Value>& a) {
  // A Null string raises here rather than returning Null.
  if (a[0].IsNull()) Raise(error::kInvalidUseOfNull);
  const std::string s = ToText(a[0]);
  const std::string delimiter = HasArg(a, 1) ? ToText(a[1]) : " ";
  // -1 means no limit, and any value below it raises kInvalidCall.
  const int32_t limit = HasArg(a, 2) ? ToLong(a[2]) : -1;
  if (limit < -1) Raise(error::kInvalidCall);
  const bool text = TextCompare(a, 3);
  std::vector<Value> parts;
  // An empty string or a limit of 0 gives an empty array, not one empty element.
  if (s.empty() || limit == 0) return Value::Arr(Array::Vector(std::move(parts)));
  // An empty delimiter cannot split, so the whole string becomes the only element.
  if (delimiter.empty()) return Value::Arr(Array::Vector({Value::Str(s)}));
  const TextFinder finder(s, delimiter, text);
  size_t pos = 0;
  // Stops one short of the limit so that the last element takes the rest unsplit. For "a,b,c" with
  // limit 2, the loop yields "a" and stops, then "b,c" is appended.
  while (limit == -1 || static_cast<int32_t>(parts.size()) < limit - 1) {
    const auto hit = finder.Find(pos);
    if (!hit) break;
    parts.push_back(Value::Str(s.substr(pos, hit->begin - pos)));
    // Caps the part count at kMaxArrayItems, raising kOutOfMemory.
    if (parts.size() >= kMaxArrayItems) Raise(error::kOutOfMemory);
    // Resumes after the match as TextFinder found it in s.
    pos = hit->end;
  }
  // The remainder after the last delimiter, even when empty, is always the final element: "a,"
  // gives "a" and "".
  parts.push_back(Value::Str(s.substr(pos)));
  return Value::Arr(Array::Vector(std::move(parts)));
}

const Array& RequireVector(const Value& v) {
  const Array& array = RequireArray(v);
  // Join and Filter accept only one-dimensional arrays; more dimensions raise kInvalidCall.
  if (array.upper.size() != 1) Raise(error::kInvalidCall);
  return array;
}

Value Join(Interpreter&, std::vector<Value>& a) {
  const Array& array = RequireVector(a[0]);
  const std::string delimiter = HasArg(a, 1) ? ToText(a[1]) : " ";
  std::string out;
  for (size_t i = 0; i < array.items.size(); ++i) {
    if (i) out += delimiter;
    out += ToText(array.items[i]);
    // Checked after each item, so an oversized result raises before it grows further.
    CheckTextSize(out.size());
  }
  return Value::Str(std::move(out));
}

Value Filter(Interpreter&, std::vector<Value>& a) {
  const Array& array = RequireVector(a[0]);
  const bool text = TextCompare(a, 3);
  // In text mode both the needle and each item are case-folded before searching. For ["Apple",
  // "pear"] and "a", text mode keeps both, while binary mode keeps only "pear".
  const std::string needle = text ? CaseFolded(ToText(a[1])) : ToText(a[1]);
  // Include defaults to true; false keeps the items that do not contain the needle.
  const bool include = !HasArg(a, 2) || ToBool(a[2]);
  std::vector<Value> kept;
  for (const Value& item : array.items) {
    const std::string s = ToText(item);
    const bool found = (text ? CaseFolded(s) : s).find(needle) != std::string::npos;
    // Kept items are stored as their text, so numbers in the source array come back as strings.
    if (found == include) kept.push_back(Value::Str(s));
  }
  return Value::Arr(Array::Vector(std::move(kept)));
}

// The two counts bound how many arguments each function takes; Array allows up to 1 << 16 (65536).
constexpr Builtin kArrayBuiltins[] = {
    {"array", 0, 1 << 16, MakeArray}, {"ubound", 1, 2, UBound}, {"lbound", 1, 2, LBound},
    {"split", 1, 4, Split},           {"join", 1, 2, Join},     {"filter", 2, 4, Filter},
};

}  // namespace

std::span<const Builtin> ArrayBuiltins() { return kArrayBuiltins; }

}  // namespace velmora::script
