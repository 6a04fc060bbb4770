// Functions that reach the host: MsgBox (no screen in a service: the text goes to the host's log
// hook, and the answer is OK), CreateObject and Err.
#include "platform/script/builtins.h"
#include "platform/script/conversions.h"
#include "platform/script/errors.h"
#include "platform/script/interpreter.h"

namespace velmora::script {

namespace {

constexpr int16_t kAnswerOk = 1;

Value MsgBox(Interpreter& in, std::vector<Value>& a) {
  in.Message(ToText(a[0]));
  return Value::Integer(kAnswerOk);
}

Value CreateObject(Interpreter& in, std::vector<Value>& a) {
  const std::string progId = ToText(a[0]);
  auto object = in.CreateObject(progId);
  if (!object) Raise(error::kCannotCreateObject, progId);
  return Value::Obj(std::move(object));
}

Value Err(Interpreter& in, std::vector<Value>&) { return in.ErrObject(); }

constexpr Builtin kHostBuiltins[] = {
    {"msgbox", 1, 5, MsgBox},
    {"createobject", 1, 2, CreateObject},
    {"err", 0, 0, Err},
};

}  // namespace

std::span<const Builtin> HostBuiltins() { return kHostBuiltins; }

}  // namespace velmora::script
