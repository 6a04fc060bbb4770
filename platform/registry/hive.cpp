/*
 * Reads and writes the registry's text form, keeping keys in a map whose key is the lower-cased
 * path, so lookups ignore case while each KeyData keeps the path as first created. Parse fills a
 * fresh hive line by line and moves it into the output only after every line is accepted. Since a
 * parent's folded path is a prefix of its sub-keys' paths, Serialise writes each parent before
 * them, and DeleteTree and SubKeys scan the one contiguous map range that begins with the key's
 * folded path plus a backslash.
 */
#include "platform/registry/hive.h"

#include <cctype>
#include <cstdio>
#include <set>

namespace velmora::registry {

// Each byte is cast to unsigned char first, so bytes above 0x7F are valid arguments to tolower.
std::string FoldCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

namespace {

// Folds each pair of bytes as it compares them, building no strings; names of different lengths
// never match.
bool EqualsFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Wraps text in double quotes and escapes it so ParseQuoted reads it back unchanged; bytes of 0x80
// and above pass through as they are.
void AppendEscaped(std::string& out, std::string_view text) {
  out += '"';
  for (unsigned char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Control bytes without a short escape become four characters, for example 0x01 as \x01.
        if (c < 0x20 || c == 0x7F) {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted string starting at text[pos] == '"'; pos ends after the closing quote.
bool ParseQuoted(std::string_view text, size_t& pos, std::string& out) {
  if (pos >= text.size() || text[pos] != '"') return false;
  ++pos;
  out.clear();
  while (pos < text.size()) {
    const char c = text[pos++];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash as the last character leaves nothing to escape, so the string is refused.
    if (pos >= text.size()) return false;
    const char e = text[pos++];
    switch (e) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        // \x needs exactly two hex digits, for example \x7f giving byte 0x7F; any other letter
        // after a backslash is refused below.
        if (pos + 2 > text.size()) return false;
        const int hi = HexDigit(text[pos]);
        const int lo = HexDigit(text[pos + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        pos += 2;
        break;
      }
      default: return false;
    }
  }
  // The text ran out before a closing quote.
  return false;
}

// Picks the form by its prefix; quoted and expand forms must end exactly at the closing quote, so
// any trailing text is refused.
bool ParseValueData(std::string_view data, Value& value) {
  if (!data.empty() && data.front() == '"') {
    size_t pos = 0;
    value = Value::String({});
    return ParseQuoted(data, pos, value.text) && pos == data.size();
  }
  if (data.starts_with("expand:")) {
    size_t pos = 7;
    value = Value{ValueType::ExpandString, {}, 0, {}};
    return ParseQuoted(data, pos, value.text) && pos == data.size();
  }
  if (data.starts_with("dword:")) {
    const std::string_view digits = data.substr(6);
    // Exactly eight hex digits are needed, for example dword:00002800 giving 10240.
    if (digits.size() != 8) return false;
    uint32_t v = 0;
    for (char c : digits) {
      const int d = HexDigit(c);
      if (d < 0) return false;
      v = v * 16 + static_cast<uint32_t>(d);
    }
    value = Value::Dword(v);
    return true;
  }
  // Pairs of hex digits separated by single commas, for example 01,02,ff giving 1, 2 and 255; a
  // bare "hex:" is an empty value, and a lone digit or a trailing comma is refused.
  if (data.starts_with("hex:")) {
    std::string_view bytes = data.substr(4);
    value = Value::Binary({});
    while (!bytes.empty()) {
      if (bytes.size() < 2) return false;
      const int hi = HexDigit(bytes[0]);
      const int lo = HexDigit(bytes[1]);
      if (hi < 0 || lo < 0) return false;
      value.binary.push_back(static_cast<uint8_t>(hi * 16 + lo));
      bytes.remove_prefix(2);
      if (!bytes.empty()) {
        if (bytes.front() != ',' || bytes.size() == 1) return false;
        bytes.remove_prefix(1);
      }
    }
    return true;
  }
  return false;
}

// For A\B\C gives A\B; a top-level key gives an empty string, which ends CreateKey's recursion.
std::string ParentOf(std::string_view path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

}  // namespace

// Linear search ignoring case; the empty name finds the default value.
const Value* KeyData::Find(std::string_view name) const {
  for (const auto& [n, v] : values)
    if (EqualsFolded(n, name)) return &v;
  return nullptr;
}

Value* KeyData::Find(std::string_view name) {
  for (auto& [n, v] : values)
    if (EqualsFolded(n, name)) return &v;
  return nullptr;
}

// Only outer backslashes go; an inner doubled one stays for IsValidKeyPath to reject.
std::string NormaliseKeyPath(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return std::string(path);
}

bool IsValidKeyPath(std::string_view path) {
  const std::string normal = NormaliseKeyPath(path);
  // After normalising, a doubled backslash can only mean an empty component.
  if (normal.find("\\\\") != std::string::npos) return false;
  for (unsigned char c : normal) {
    if (c < 0x20 || c == 0x7F || c == '[' || c == ']') return false;
  }
  return true;
}

bool Hive::Parse(std::string_view text, Hive& out, std::string& error) {
  Hive hive;
  KeyData* current = nullptr;
  size_t lineNo = 0;
  while (!text.empty()) {
    ++lineNo;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline gives npos, so the rest of the text is consumed.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Drops the carriage return of CRLF line endings.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    };
    if (line.front() == '[') {
      if (line.back() != ']') return fail("a key line must end with ']'");
      const std::string_view path = line.substr(1, line.size() - 2);
      // A path of only backslashes, such as [\], normalises to empty and is refused.
      if (NormaliseKeyPath(path).empty() || !IsValidKeyPath(path)) return fail("invalid key path");
      // The pointer stays valid while more keys are added, because a std::map never moves its
      // elements on insert.
      current = &hive.CreateKey(path);
      continue;
    }
    if (!current) return fail("a value before the first key");
    std::string name;
    size_t pos = 0;
    // @ names the default value, whose name stays empty.
    if (line.front() == '@') {
      pos = 1;
    } else if (!ParseQuoted(line, pos, name)) {
      return fail("a value name must be quoted");
    }
    if (pos >= line.size() || line[pos] != '=') return fail("'=' expected after the value name");
    Value value;
    if (!ParseValueData(line.substr(pos + 1), value)) return fail("unreadable value data");
    // A name repeated within a key, in any case, replaces the earlier data in place, keeping its
    // position and the case it first had.
    if (Value* existing = current->Find(name)) {
      *existing = std::move(value);
    } else {
      current->values.emplace_back(std::move(name), std::move(value));
    }
  }
  out = std::move(hive);
  return true;
}

std::string Hive::Serialise(std::string_view title) const {
  std::string out = "; Velmora registry: ";
  out += title;
  out += "\n";
  for (const auto& [folded, key] : keys_) {
    out += "\n[" + key.path + "]\n";
    for (const auto& [name, value] : key.values) {
      if (name.empty()) {
        out += '@';
      } else {
        AppendEscaped(out, name);
      }
      out += '=';
      switch (value.type) {
        case ValueType::String: AppendEscaped(out, value.text); break;
        case ValueType::ExpandString:
          out += "expand:";
          AppendEscaped(out, value.text);
          break;
        case ValueType::Dword: {
          char hex[16];
          // %08x writes the eight digits that Parse's dword form requires.
          std::snprintf(hex, sizeof hex, "dword:%08x", value.dword);
          out += hex;
          break;
        }
        case ValueType::Binary: {
          out += "hex:";
          for (size_t i = 0; i < value.binary.size(); ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, i ? ",%02x" : "%02x", value.binary[i]);
            out += hex;
          }
          break;
        }
      }
      out += '\n';
    }
  }
  return out;
}

const KeyData* Hive::FindKey(std::string_view path) const {
  const auto it = keys_.find(FoldCase(NormaliseKeyPath(path)));
  return it == keys_.end() ? nullptr : &it->second;
}

KeyData* Hive::FindKey(std::string_view path) {
  const auto it = keys_.find(FoldCase(NormaliseKeyPath(path)));
  return it == keys_.end() ? nullptr : &it->second;
}

// Creating A\B\C first creates A and A\B by recursion; a key that already exists keeps the case it
// was first created with.
KeyData& Hive::CreateKey(std::string_view path) {
  const std::string normal = NormaliseKeyPath(path);
  const std::string parent = ParentOf(normal);
  if (!parent.empty()) CreateKey(parent);
  auto [it, inserted] = keys_.try_emplace(FoldCase(normal));
  if (inserted) it->second.path = normal;
  return it->second;
}

bool Hive::DeleteTree(std::string_view path) {
  const std::string folded = FoldCase(NormaliseKeyPath(path));
  const auto it = keys_.find(folded);
  if (it == keys_.end()) return false;
  // The trailing backslash keeps the deletion of A from removing AB; sub-keys go first, then the
  // key itself.
  const std::string prefix = folded + "\\";
  for (auto sub = keys_.lower_bound(prefix); sub != keys_.end() && sub->first.starts_with(prefix);)
    sub = keys_.erase(sub);
  keys_.erase(folded);
  return true;
}

std::vector<std::string> Hive::SubKeys(std::string_view path) const {
  const std::string folded = FoldCase(NormaliseKeyPath(path));
  // An empty path lists the top-level keys, because every folded path starts with the empty
  // prefix.
  const std::string prefix = folded.empty() ? std::string() : folded + "\\";
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (auto it = keys_.lower_bound(prefix); it != keys_.end() && it->first.starts_with(prefix); ++it) {
    const std::string rest = it->second.path.substr(prefix.size());
    const std::string name = rest.substr(0, rest.find('\\'));
    // Deeper keys such as A\B\C yield B again under A, so the folded set keeps each name once, in
    // the case of the first key met.
    if (seen.insert(FoldCase(name)).second) names.push_back(name);
  }
  return names;
}

}  // namespace velmora::registry
