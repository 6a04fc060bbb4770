// Functions that reach the host: MsgBox and InputBox (no screen in a service: the text goes to the
// host's log hook, MsgBox answers OK and InputBox Cancel), CreateObject, GetObject (no running
// objects or monikers to bind to here: an error naming what was asked for), Err, the engine's
// name and version, and the locale (English, United States, the only one the engine formats in).
#include "platform/script/builtins.h"
#include "platform/script/conversions.h"
#include "platform/script/errors.h"
#include "platform/script/interpreter.h"
#include "platform/script/text.h"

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

Value InputBox(Interpreter& in, std::vector<Value>& a) {
  in.Message(ToText(a[0]));
  return Value::Str("");
}

Value GetObject(Interpreter&, std::vector<Value>& a) {
  const std::string what = HasArg(a, 0) && !ToText(a[0]).empty() ? ToText(a[0]) : HasArg(a, 1) ? ToText(a[1]) : "";
  Raise(error::kCannotCreateObject, what);
}

Value Err(Interpreter& in, std::vector<Value>&) { return in.ErrObject(); }

constexpr int32_t kEnglishUnitedStates = 1033;

Value GetLocale(Interpreter&, std::vector<Value>&) { return Value::Long(kEnglishUnitedStates); }

Value SetLocale(Interpreter&, std::vector<Value>& a) {
  const Value& locale = a[0];
  const bool ours = locale.IsString() ? (locale.AsString().empty() || EqualNoCase(locale.AsString(), "en-us"))
                                      : (ToLong(locale) == 0 || ToLong(locale) == kEnglishUnitedStates);
  if (!ours) Raise(error::kInvalidCall);
  return Value::Long(kEnglishUnitedStates);
}

Value ScriptEngine(Interpreter&, std::vector<Value>&) { return Value::Str("VBScript"); }
Value ScriptEngineMajorVersion(Interpreter&, std::vector<Value>&) { return Value::Long(5); }
Value ScriptEngineMinorVersion(Interpreter&, std::vector<Value>&) { return Value::Long(8); }
Value ScriptEngineBuildVersion(Interpreter&, std::vector<Value>&) { return Value::Long(1); }

constexpr Builtin kHostBuiltins[] = {
    {"msgbox", 1, 5, MsgBox},
    {"inputbox", 1, 7, InputBox},
    {"createobject", 1, 2, CreateObject},
    {"getobject", 0, 2, GetObject},
    {"err", 0, 0, Err},
    {"getlocale", 0, 0, GetLocale},
    {"setlocale", 1, 1, SetLocale},
    {"scriptengine", 0, 0, ScriptEngine},
    {"scriptenginemajorversion", 0, 0, ScriptEngineMajorVersion},
    {"scriptengineminorversion", 0, 0, ScriptEngineMinorVersion},
    {"scriptenginebuildversion", 0, 0, ScriptEngineBuildVersion},
};

}  // namespace

std::span<const Builtin> HostBuiltins() { return kHostBuiltins; }

}  // namespace velmora::script
