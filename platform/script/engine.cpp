/*
 * Connects a host to the interpreter through three pieces. Engine drives the states and parsing.
 * EngineCore holds the interpreter, the site, the parsed units and the queue of top-level code
 * still to run. ScriptDispatch shares that core to call procedures by id. A parsed text is loaded
 * into the interpreter at once, but its top-level statements wait in the queue until the state is
 * Started or Connected. Every run goes through RunGuarded, which refuses reentry, reports a
 * failure to the site and carries out a Close that was asked for during the run.
 */
#include "platform/script/engine.h"

#include <exception>
#include <vector>

#include "platform/script/dictionary_object.h"
#include "platform/script/errors.h"
#include "platform/script/file_system_object.h"
#include "platform/script/http_object.h"
#include "platform/script/parser.h"
#include "platform/script/regexp_object.h"
#include "platform/script/shell_object.h"
#include "platform/script/text.h"

namespace velmora::script {

// State shared by the Engine and every ScriptDispatch it hands out, so a dispatch that outlives
// Close still points at a core that Usable then refuses.
struct EngineCore {
  std::unique_ptr<Interpreter> interpreter;
  ScriptSite* site = nullptr;
  ScriptState state = ScriptState::Uninitialized;
  std::vector<std::unique_ptr<Unit>> units;
  std::vector<const Unit*> pending;  // parsed, top-level statements not yet run
  std::vector<std::string> items;    // names of the named items, lower case
  // A procedure's id is its index here. Entries are only appended, so an id keeps its meaning
  // until Release clears the list.
  std::vector<std::shared_ptr<const Procedure>> ids;  // dispatch ids handed out
  std::shared_ptr<HttpSettings> http = std::make_shared<HttpSettings>();
  bool running = false;
  // Set by Close while a run is in progress; RunGuarded reads it and releases the core once the
  // run has unwound.
  bool releaseAfterRun = false;

  // A site must have been set (state past Uninitialized) and Close not yet called.
  bool Usable() const { return interpreter && state != ScriptState::Uninitialized && state != ScriptState::Closed; }

  bool KnownItem(std::string_view name) const {
    // The empty name stands for the global context and is known without any AddNamedItem.
    if (name.empty()) return true;
    const std::string key = Lower(name);
    for (const auto& item : items)
      if (item == key) return true;
    return false;
  }

  void Report(const ScriptError& e) const {
    if (site) site->OnScriptError(e);
  }

  void Report(const RuntimeError& e) const {
    Report(ScriptError{e.number, ErrorScode(e.number), e.description, e.source, e.line, e.column});
  }

  void Report(const CompileError& e) const {
    Report(ScriptError{e.number, ErrorScode(e.number), e.description, std::string(kCompileErrorSource), e.line,
                       e.column});
  }

  // Runs one piece of script; a failure goes to the site. Refused while another runs (a host
  // object calling back into its engine).
  template <typename F>
  bool RunGuarded(F&& run) {
    // A host object calling back into this engine gets false here instead of a nested run.
    if (running) return false;
    running = true;
    const std::optional<RuntimeError> failure = run();
    running = false;
    if (failure) Report(*failure);
    // After this the interpreter is null, which also ends RunPending's loop.
    if (releaseAfterRun) Release();
    return !failure;
  }

  bool RunPending() {
    bool ok = true;
    // The interpreter check stops the loop when a Close inside the previous unit released the
    // core.
    while (!pending.empty() && interpreter) {
      const Unit* unit = pending.front();
      // The unit leaves the queue before it runs, so a unit that failed is not run again by a
      // later start.
      pending.erase(pending.begin());
      // The run comes before `&& ok`, so the units after a failed one still run. For example, if A
      // fails and B succeeds, both run and the result is false.
      ok = RunGuarded([&] { return interpreter->Run(*unit); }) && ok;
    }
    return ok;
  }

  // Pending points into units and must be emptied before them. Clearing site makes the named
  // items' object callbacks return null from here on.
  void Release() {
    releaseAfterRun = false;
    ids.clear();
    pending.clear();
    interpreter.reset();
    units.clear();
    site = nullptr;
  }
};

namespace {

// Four progIds are matched without regard to case; any other progId is handed to MakeHttpObject.
ObjectFactory StandardObjects(std::shared_ptr<ShellContext> shell, std::shared_ptr<const HttpSettings> http) {
  return [shell = std::move(shell), http = std::move(http)](std::string_view progId) -> std::shared_ptr<Object> {
    if (EqualNoCase(progId, "WScript.Shell")) return MakeShellObject(shell);
    if (EqualNoCase(progId, "Scripting.FileSystemObject")) return MakeFileSystemObject(shell);
    if (EqualNoCase(progId, "Scripting.Dictionary")) return MakeDictionaryObject();
    if (EqualNoCase(progId, "VBScript.RegExp")) return MakeRegExpObject();
    return MakeHttpObject(progId, http);
  };
}

}  // namespace

// A linear search returns the same id for the same procedure. For example, Main gets 0, Other gets
// 1, and Main asked again gets 0.
std::optional<int32_t> ScriptDispatch::GetIdOfName(std::string_view name) const {
  if (!core_->Usable()) return std::nullopt;
  const auto procedure = core_->interpreter->FindProcedure(name);
  if (!procedure) return std::nullopt;
  auto& ids = core_->ids;
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == procedure) return static_cast<int32_t>(i);
  ids.push_back(procedure);
  return static_cast<int32_t>(ids.size() - 1);
}

bool ScriptDispatch::Invoke(int32_t id, Value* result) {
  // The id is range-checked, since it comes from the host.
  if (!core_->Usable() || id < 0 || static_cast<size_t>(id) >= core_->ids.size()) return false;
  const auto procedure = core_->ids[static_cast<size_t>(id)];
  return core_->RunGuarded([&] { return core_->interpreter->Call(*procedure, result); });
}

Engine::Engine() : core_(std::make_shared<EngineCore>()) {
  core_->interpreter = std::make_unique<Interpreter>();
  // The same flag goes into the shell context, so a wait on a program the script started also sees
  // InterruptScriptThread.
  interrupt_ = core_->interpreter->interruptFlag();
  auto shell = std::make_shared<ShellContext>();
  shell->interrupt = interrupt_;
  core_->interpreter->SetObjectFactory(StandardObjects(std::move(shell), core_->http));
}

Engine::~Engine() { Close(); }

bool Engine::SetSite(ScriptSite* site) {
  // Accepted only once and only from the first state, which is what makes the engine Usable.
  if (!site || core_->state != ScriptState::Uninitialized || !core_->interpreter) return false;
  core_->site = site;
  core_->state = ScriptState::Initialized;
  return true;
}

void Engine::SetMessageHook(MessageHook hook) {
  if (core_->interpreter) core_->interpreter->SetMessageHook(std::move(hook));
}

void Engine::SetStepBudget(uint64_t steps) {
  if (core_->interpreter) core_->interpreter->SetStepBudget(steps);
}

void Engine::SetHttpProxy(std::optional<http::ProxyServer> proxy) { core_->http->proxy = std::move(proxy); }

void Engine::SetObjectFactory(ObjectFactory factory) {
  if (core_->interpreter) core_->interpreter->SetObjectFactory(std::move(factory));
}

bool Engine::AddNamedItem(std::string_view name, unsigned flags) {
  if (!core_->Usable() || name.empty() || core_->KnownItem(name)) return false;
  core_->items.push_back(Lower(name));
  // The callback keeps a raw core pointer and asks the site only when the item is first needed, so
  // it sees whatever site is current then.
  EngineCore* core = core_.get();
  core_->interpreter->AddNamedItem(name, flags & kItemIsVisible, flags & kItemGlobalMembers,
                                   [core, item = std::string(name)]() -> std::shared_ptr<Object> {
                                     return core->site ? core->site->GetItemObject(item) : nullptr;
                                   });
  return true;
}

bool Engine::ParseScriptText(std::string_view text, std::string_view itemName, uint32_t startingLine) {
  // Refused during a run, because a new unit could change the procedures while they are executing.
  if (!core_->Usable() || !core_->KnownItem(itemName) || core_->running) return false;
  ParseResult parsed;
  try {
    parsed = Parse(text, startingLine);
  } catch (const std::exception&) {  // memory for a text far beyond any script's size
    // An allocation failure while parsing becomes a compilation error at the starting line.
    parsed.error = CompileError{error::kCompileOutOfMemory, ErrorText(error::kCompileOutOfMemory), startingLine, 0};
  }
  if (parsed.error) {
    core_->Report(*parsed.error);
    return false;
  }
  // A clash with what is already loaded is reported, and the unit is neither kept nor queued.
  if (auto clash = core_->interpreter->Load(*parsed.unit)) {
    core_->Report(*clash);
    return false;
  }
  core_->units.push_back(std::move(parsed.unit));
  core_->pending.push_back(core_->units.back().get());
  if (core_->state == ScriptState::Started || core_->state == ScriptState::Connected) return core_->RunPending();
  return true;
}

bool Engine::SetScriptState(ScriptState state) {
  switch (state) {
    case ScriptState::Started:
    case ScriptState::Connected:
      // Starting is refused during a run for the same reason RunGuarded refuses a nested run.
      if (!core_->Usable() || core_->running) return false;
      core_->state = state;
      return core_->RunPending();
    case ScriptState::Disconnected:
      if (!core_->Usable()) return false;
      core_->state = state;
      return true;
    case ScriptState::Closed:
      Close();
      return true;
    default:
      return false;
  }
}

ScriptState Engine::GetScriptState() const { return core_->state; }

std::shared_ptr<ScriptDispatch> Engine::GetScriptDispatch(std::string_view itemName) {
  if (!core_->Usable() || !core_->KnownItem(itemName)) return nullptr;
  return std::shared_ptr<ScriptDispatch>(new ScriptDispatch(core_));
}

void Engine::InterruptScriptThread() { interrupt_->store(true); }

void Engine::Close() {
  // The state is set first, so any engine or dispatch call made during a run still in progress
  // sees the engine as unusable.
  core_->state = ScriptState::Closed;
  if (core_->running) {
    // A host object closes the engine from inside a run: stop the script, release after it.
    interrupt_->store(true);
    core_->releaseAfterRun = true;
    return;
  }
  core_->Release();
}

}  // namespace velmora::script
