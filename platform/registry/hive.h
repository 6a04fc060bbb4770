#pragma once
// One registry hive in memory and its human-readable text form. Key paths and value names are
// compared without regard to ASCII case, as the system expects of its registry, and keep the
// case they were created with.
//
// Text form:
//   ; comment
//   [Software\Orrwick Software\Velmora]
//   "ServerPort"="42555"
//   "Limit"=dword:00002800
//   "Blob"=hex:01,02,ff
//   "Path"=expand:"$HOME/x"
//   @="the default value"
// Strings escape backslash, quote and control bytes (\\ \" \n \r \t \xHH).

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::registry {

enum class ValueType : uint32_t { String = 1, ExpandString = 2, Binary = 3, Dword = 4 };

struct Value {
  ValueType type = ValueType::String;
  std::string text;             // String and ExpandString
  uint32_t dword = 0;           // Dword
  std::vector<uint8_t> binary;  // Binary

  static Value String(std::string s) { return Value{ValueType::String, std::move(s), 0, {}}; }
  static Value Dword(uint32_t v) { return Value{ValueType::Dword, {}, v, {}}; }
  static Value Binary(std::vector<uint8_t> b) { return Value{ValueType::Binary, {}, 0, std::move(b)}; }
  bool operator==(const Value&) const = default;
};

struct KeyData {
  std::string path;  // as created
  std::vector<std::pair<std::string, Value>> values;  // in creation order; "" is the default value

  const Value* Find(std::string_view name) const;
  Value* Find(std::string_view name);
};

std::string FoldCase(std::string_view text);

// A key path is valid when it has no empty component, no control character and no brackets
// that would break the text form. Leading and trailing backslashes are removed by Normalise.
bool IsValidKeyPath(std::string_view path);
std::string NormaliseKeyPath(std::string_view path);

class Hive {
 public:
  // Parses the text form. On a damaged text returns false with `error` naming the line.
  static bool Parse(std::string_view text, Hive& out, std::string& error);
  std::string Serialise(std::string_view title) const;

  const KeyData* FindKey(std::string_view path) const;
  KeyData* FindKey(std::string_view path);
  // Creates the key and every missing parent; returns the key.
  KeyData& CreateKey(std::string_view path);
  // Removes the key and everything below it; false when it did not exist.
  bool DeleteTree(std::string_view path);
  // Names of the direct sub-keys, in sorted order.
  std::vector<std::string> SubKeys(std::string_view path) const;

 private:
  std::map<std::string, KeyData> keys_;  // keyed by the folded path
};

}  // namespace velmora::registry
