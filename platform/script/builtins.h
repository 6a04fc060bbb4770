#pragma once
// The built-in functions and constants of the script language. Each group sits in a file of its
// own (string, conversion and test, math, date and time, array, host, number formats); the lookup
// joins them. Execute, ExecuteGlobal, Eval and GetRef reach into the running procedure and are
// the interpreter's own (dynamic_code.cpp).

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/script/value.h"

namespace velmora::script {

class Interpreter;

using BuiltinFunction = Value (*)(Interpreter& interpreter, std::vector<Value>& args);

struct Builtin {
  std::string_view name;  // lower case
  int minArgs;
  int maxArgs;
  BuiltinFunction function;
};

// Null when no built-in function has the (lower-case) name.
const Builtin* FindBuiltin(std::string_view name);
// The value of a built-in constant (vbCrLf, vbTextCompare, ...).
std::optional<Value> FindConstant(std::string_view name);

std::span<const Builtin> StringBuiltins();
std::span<const Builtin> ConversionBuiltins();
std::span<const Builtin> MathBuiltins();
std::span<const Builtin> DateBuiltins();
std::span<const Builtin> ArrayBuiltins();
std::span<const Builtin> HostBuiltins();
std::span<const Builtin> FormatBuiltins();

// The Randomize statement: reseeds Rnd from `seed`, or from the clock.
void Randomize(Interpreter& interpreter, std::optional<double> seed);

// Helpers shared by the built-ins.
// True when argument `i` was given (not left out).
bool HasArg(const std::vector<Value>& args, size_t i);
// True when any of the given arguments is Null (most functions then return Null).
bool AnyNull(const std::vector<Value>& args, std::initializer_list<size_t> indexes);
// The compare mode argument: 0 binary (default), 1 text (case ignored).
bool TextCompare(const std::vector<Value>& args, size_t i);

}  // namespace velmora::script
