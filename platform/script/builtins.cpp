/*
 * Joins the built-in function groups and the named constants into two lookup tables, and supplies
 * the argument helpers the built-ins share. Each table is a function-local static filled by a
 * lambda on first use, so it is built once and later lookups only read it. Keys are views of
 * lower-case names and matching is exact, so a caller must lower-case a name before FindBuiltin or
 * FindConstant. HasArg, AnyNull and TextCompare read the argument vector that a built-in receives.
 */
#include "platform/script/builtins.h"

#include <string>
#include <unordered_map>

#include "platform/script/conversions.h"
#include "platform/script/errors.h"

namespace velmora::script {

namespace {

// The string_view keys and the Builtin pointers both refer into the storage behind each group's
// span, which must outlive the table. emplace keeps the first entry for a repeated name, so a
// group listed earlier wins.
const std::unordered_map<std::string_view, const Builtin*>& BuiltinTable() {
  static const auto table = [] {
    std::unordered_map<std::string_view, const Builtin*> t;
    for (auto group : {StringBuiltins(), ConversionBuiltins(), MathBuiltins(), DateBuiltins(), ArrayBuiltins(),
                       HostBuiltins(), FormatBuiltins()})
      for (const Builtin& b : group) t.emplace(b.name, &b);
    return t;
  }();
  return table;
}

const std::unordered_map<std::string_view, Value>& ConstantTable() {
  static const auto table = [] {
    std::unordered_map<std::string_view, Value> t;
    const auto integer = [&](std::string_view name, int16_t v) { t.emplace(name, Value::Integer(v)); };
    const auto text = [&](std::string_view name, std::string v) { t.emplace(name, Value::Str(std::move(v))); };
    text("vbcrlf", "\r\n");
    text("vbnewline", "\r\n");
    text("vbcr", "\r");
    text("vblf", "\n");
    text("vbtab", "\t");
    text("vbnullstring", "");
    // Built with an explicit length, because a literal "\0" would convert as a C string and give
    // an empty string.
    text("vbnullchar", std::string(1, '\0'));
    text("vbformfeed", "\f");
    text("vbverticaltab", "\v");
    text("vbback", "\b");
    t.emplace("vbtrue", Value::Integer(-1));
    t.emplace("vbfalse", Value::Integer(0));
    integer("vbusedefault", -2);
    integer("vbbinarycompare", 0);
    integer("vbtextcompare", 1);
    integer("vbempty", 0);
    integer("vbnull", 1);
    integer("vbinteger", 2);
    integer("vblong", 3);
    integer("vbsingle", 4);
    integer("vbdouble", 5);
    integer("vbcurrency", 6);
    integer("vbdate", 7);
    integer("vbstring", 8);
    integer("vbobject", 9);
    integer("vberror", 10);
    integer("vbboolean", 11);
    integer("vbvariant", 12);
    integer("vbdataobject", 13);
    integer("vbbyte", 17);
    integer("vbarray", 8192);
    integer("vbokonly", 0);
    integer("vbokcancel", 1);
    integer("vbabortretryignore", 2);
    integer("vbyesnocancel", 3);
    integer("vbyesno", 4);
    integer("vbretrycancel", 5);
    integer("vbcritical", 16);
    integer("vbquestion", 32);
    integer("vbexclamation", 48);
    integer("vbinformation", 64);
    integer("vbdefaultbutton1", 0);
    integer("vbdefaultbutton2", 256);
    integer("vbdefaultbutton3", 512);
    integer("vbdefaultbutton4", 768);
    integer("vbapplicationmodal", 0);
    integer("vbsystemmodal", 4096);
    integer("vbok", 1);
    integer("vbcancel", 2);
    integer("vbabort", 3);
    integer("vbretry", 4);
    integer("vbignore", 5);
    integer("vbyes", 6);
    integer("vbno", 7);
    integer("vbusesystemdayofweek", 0);
    integer("vbsunday", 1);
    integer("vbmonday", 2);
    integer("vbtuesday", 3);
    integer("vbwednesday", 4);
    integer("vbthursday", 5);
    integer("vbfriday", 6);
    integer("vbsaturday", 7);
    integer("vbusesystem", 0);
    integer("vbfirstjan1", 1);
    integer("vbfirstfourdays", 2);
    integer("vbfirstfullweek", 3);
    integer("vbgeneraldate", 0);
    integer("vblongdate", 1);
    integer("vbshortdate", 2);
    integer("vblongtime", 3);
    integer("vbshorttime", 4);
    // Too wide for the 16-bit Integer helper, so it is stored as a Long. The cast wraps the
    // unsigned value to a negative int32.
    t.emplace("vbobjecterror", Value::Long(static_cast<int32_t>(0x80040000u)));
    return t;
  }();
  return table;
}

}  // namespace

// Exact, case-sensitive match against the lower-case keys; null on a miss.
const Builtin* FindBuiltin(std::string_view name) {
  const auto& table = BuiltinTable();
  const auto it = table.find(name);
  return it == table.end() ? nullptr : it->second;
}

// Returns a copy of the stored Value, or nullopt when the name is not a constant.
std::optional<Value> FindConstant(std::string_view name) {
  const auto& table = ConstantTable();
  const auto it = table.find(name);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

// An index past the end counts as left out, as does a Missing value, so optional trailing
// arguments need no size check.
bool HasArg(const std::vector<Value>& args, size_t i) { return i < args.size() && !args[i].IsMissing(); }

// Indexes past the end are skipped rather than raising.
bool AnyNull(const std::vector<Value>& args, std::initializer_list<size_t> indexes) {
  for (size_t i : indexes)
    if (i < args.size() && args[i].IsNull()) return true;
  return false;
}

// An absent argument means binary. Any value other than 0 or 1 raises kInvalidCall, after ToLong
// has converted it.
bool TextCompare(const std::vector<Value>& args, size_t i) {
  if (!HasArg(args, i)) return false;
  const int32_t mode = ToLong(args[i]);
  if (mode != 0 && mode != 1) Raise(error::kInvalidCall);
  return mode == 1;
}

}  // namespace velmora::script
