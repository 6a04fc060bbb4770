// Code made while the script runs: Execute runs statements where it stands (its names are the
// running procedure's), ExecuteGlobal runs them at the top level, Eval computes an expression
// where it stands, and GetRef makes a callable reference to a procedure. Procedures and classes
// such text defines become the script's own and replace earlier ones of the same name, as a
// script that loads a library text again expects. A syntax error in the text is a runtime error
// of the statement, with the compilation error's number and text.
#include "platform/script/conversions.h"
#include "platform/script/errors.h"
#include "platform/script/interpreter.h"
#include "platform/script/parser.h"
#include "platform/script/procedure_reference.h"
#include "platform/script/text.h"

namespace velmora::script {

namespace {

[[noreturn]] void RaiseCompileError(const CompileError& e) {
  RuntimeError error;
  error.number = e.number;
  error.description = e.description;
  error.source = std::string(kCompileErrorSource);
  throw error;
}

struct IntrinsicInfo {
  std::string_view name;
  size_t args;
};

constexpr IntrinsicInfo kIntrinsics[] = {{"execute", 1}, {"executeglobal", 1}, {"eval", 1}, {"getref", 1}};

}  // namespace

bool Interpreter::IsIntrinsic(const std::string& key) {
  for (const IntrinsicInfo& i : kIntrinsics)
    if (i.name == key) return true;
  return false;
}

std::optional<Value> Interpreter::CallIntrinsic(const Name& name, std::vector<Value>& args, Frame& frame) {
  const IntrinsicInfo* info = nullptr;
  for (const IntrinsicInfo& i : kIntrinsics)
    if (i.name == name.key) info = &i;
  if (!info) return std::nullopt;
  if (args.size() != info->args || args[0].IsMissing()) Raise(error::kWrongArgumentCount, name.display);
  const std::string text = ToText(args[0]);
  if (name.key == "eval") return EvalText(text, frame);
  if (name.key == "getref") {
    const auto it = procedures_.find(Lower(text));
    if (it == procedures_.end()) Raise(error::kInvalidCall);
    return Value::Obj(std::make_shared<ProcedureReference>(it->second, self_));
  }
  ExecuteText(text, frame, name.key == "executeglobal");
  return Value();
}

void Interpreter::ExecuteText(const std::string& text, Frame& frame, bool global) {
  ParseResult parsed = Parse(text);
  if (parsed.error) RaiseCompileError(*parsed.error);
  const Unit& unit = *parsed.unit;
  Define(unit);
  try {
    if (global) {
      Frame top;
      top.scope = &globals_;
      top.optionExplicit = unit.optionExplicit;
      Declare(unit.globals, globals_);
      ExecBlock(unit.body, top);
    } else {
      Declare(unit.globals, *frame.scope);
      ExecBlock(unit.body, frame);
    }
  } catch (RuntimeError& e) {
    // Reported at the statement that ran the text: its lines are not the script's.
    e.positioned = false;
    throw;
  }
}

Value Interpreter::EvalText(const std::string& text, Frame& frame) {
  ExpressionResult parsed = ParseExpressionText(text);
  if (parsed.error) RaiseCompileError(*parsed.error);
  return Eval(*parsed.expression, frame);
}

}  // namespace velmora::script
