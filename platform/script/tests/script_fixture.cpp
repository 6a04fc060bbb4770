/*
 * Wires an engine to a recording site so tests can run script text and compare what it records.
 * The constructor registers the host as the engine's site, sends MsgBox text into `messages` and
 * adds the named item Test, which GetItemObject resolves without regard to case to the one shared
 * Recorder. Load parses and connects in one step, which also runs the script's top-level code, so
 * Output can hold lines straight after Load. Call and CallInterruptedAfter reach procedures
 * through the dispatch the engine hands out, and every recorded value passes through Show first,
 * so tests compare plain text.
 */
#include "platform/script/tests/script_fixture.h"

#include <thread>

#include "platform/script/conversions.h"
#include "platform/script/text.h"

namespace velmora::script::testing {

bool Recorder::HasMember(std::string_view name) const { return name == "out" || name == "stored"; }

// Out is only ever called, never assigned: each argument becomes one recorded line. For stored, a
// Get copies the field out, and any other access takes the last argument, which is the assigned
// value. Any other name fails with 438.
Outcome Recorder::Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) {
  if (name == "out" && access == Access::Get) {
    for (const Value& v : args) lines.push_back(Show(v));
    return Outcome::Ok();
  }
  if (name == "stored") {
    if (access == Access::Get) result = stored;
    else stored = args.back();
    return Outcome::Ok();
  }
  return Outcome::Error(438);
}

std::string Show(const Value& v) {
  switch (v.type()) {
    case VarType::Empty:
      return "Empty";
    case VarType::Null:
      return "Null";
    case VarType::Object:
      // A null object reference shows as Nothing, so an unset object and a live one differ in the
      // output.
      return v.AsObject() ? "Object:" + v.AsObject()->TypeName() : "Nothing";
    case VarType::Array: {
      std::string out = "Array(";
      for (size_t i = 0; i < v.AsArray().items.size(); ++i) out += (i ? "," : "") + Show(v.AsArray().items[i]);
      return out + ")";
    }
    case VarType::Error:
      // An Error-typed value shows as Missing rather than going through ToText.
      return "Missing";
    default:
      return ToText(v);
  }
}

ScriptHost::ScriptHost() {
  engine.SetSite(this);
  engine.SetMessageHook([this](const std::string& text) { messages.push_back(text); });
  engine.AddNamedItem("Test", kItemIsVisible | kItemGlobalMembers);
}

std::shared_ptr<Object> ScriptHost::GetItemObject(std::string_view name) {
  // Every request is counted, including requests for unknown names. This lets tests check how
  // often the engine asks for the item.
  ++itemRequests;
  return EqualNoCase(name, "Test") ? recorder : nullptr;
}

void ScriptHost::OnScriptError(const ScriptError& error) { errors.push_back(error); }

bool ScriptHost::Load(std::string_view text, uint32_t startingLine) {
  // Both steps must succeed. A parse failure stops before connecting, so no code runs.
  if (!engine.ParseScriptText(text, {}, startingLine)) return false;
  return engine.SetScriptState(ScriptState::Connected);
}

std::string ScriptHost::Output() const {
  std::string out;
  for (size_t i = 0; i < recorder->lines.size(); ++i) out += (i ? "|" : "") + recorder->lines[i];
  return out;
}

bool ScriptHost::Call(std::string_view procedure, Value* result) {
  const auto dispatch = engine.GetScriptDispatch();
  if (!dispatch) return false;
  const auto id = dispatch->GetIdOfName(procedure);
  // A name the dispatch does not know gives no id, and the call returns false without invoking
  // anything.
  return id && dispatch->Invoke(*id, result);
}

bool ScriptHost::CallInterruptedAfter(std::string_view procedure, std::chrono::milliseconds delay) {
  // The lambda captures `delay` and the host by reference. These stay valid because the thread is
  // joined before the function returns, so the interrupt has always been sent by the time the
  // result is given back.
  std::thread interrupter([&] {
    std::this_thread::sleep_for(delay);
    engine.InterruptScriptThread();
  });
  const bool finished = Call(procedure);
  interrupter.join();
  return finished;
}

std::string CaseName(const ::testing::TestParamInfo<ScriptCase>& info) { return info.param.name; }

std::string ScriptHost::ErrorSummary() const {
  std::string out;
  for (const auto& e : errors)
    out += e.source + " " + std::to_string(e.number) + " line " + std::to_string(e.line) + ": " + e.description + "\n";
  return out;
}

}  // namespace velmora::script::testing
