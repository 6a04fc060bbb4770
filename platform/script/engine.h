#pragma once
// The script engine a host embeds to run VBScript: create an Engine, give it a site, add named
// items, parse script text, start or connect it (the top-level statements run), then call the
// script's procedures by name through its dispatch. Errors the script does not handle reach the
// site with their description, source, line and number. Every run (top-level code or one call)
// has a step budget, so a looping script ends with an error instead of holding the host's thread.
//
// An engine is driven from one thread; only InterruptScriptThread may be called from another.
// No call throws.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http/http_client.h"
#include "platform/script/interpreter.h"
#include "platform/script/value.h"

namespace velmora::script {

struct ScriptError {
  int32_t number = 0;   // the language's number (13 "Type mismatch", 1002 "Syntax error", ...)
  uint32_t scode = 0;   // status code: 0x800A0000 plus the number for the language's own errors
  std::string description;
  std::string source;   // "VBScript compilation error", "VBScript runtime error", or Err.Raise's
  uint32_t line = 0;    // counted from 0, plus the starting line given to ParseScriptText
  uint32_t column = 0;  // counted from 0
};

// The host's side of an engine.
class ScriptSite {
 public:
  virtual ~ScriptSite() = default;
  // The object of a named item, asked for the first time a script needs it; null for none.
  virtual std::shared_ptr<Object> GetItemObject(std::string_view name) = 0;
  // A compilation error, or a runtime error the script did not handle.
  virtual void OnScriptError(const ScriptError& error) = 0;
};

enum class ScriptState { Uninitialized, Initialized, Started, Connected, Disconnected, Closed };

// Flags of AddNamedItem.
inline constexpr unsigned kItemIsVisible = 0x02;     // the item's name is an object in scripts
inline constexpr unsigned kItemIsSource = 0x04;      // the item may source events (no effect here)
inline constexpr unsigned kItemGlobalMembers = 0x08;  // the item's members are global names

struct EngineCore;

// The script's procedures as the host calls them.
class ScriptDispatch {
 public:
  // The id of the procedure (Sub or Function) with this name, case ignored; nullopt when the
  // script defines none.
  std::optional<int32_t> GetIdOfName(std::string_view name) const;
  // Calls a procedure without arguments; `result`, when given, receives a Function's value.
  // False when the call failed; a runtime error has then been reported to the site.
  bool Invoke(int32_t id, Value* result = nullptr);

 private:
  friend class Engine;
  explicit ScriptDispatch(std::shared_ptr<EngineCore> core) : core_(std::move(core)) {}
  std::shared_ptr<EngineCore> core_;
};

class Engine {
 public:
  Engine();
  ~Engine();  // closes the engine
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The site is not owned; it must outlive the engine or its Close. Once only.
  bool SetSite(ScriptSite* site);
  // Where MsgBox writes (there is no screen): the host's log.
  void SetMessageHook(MessageHook hook);
  // Statements, loop rounds and calls one run may take; kDefaultStepBudget unless set.
  void SetStepBudget(uint64_t steps);
  // The proxy the script's HTTP requests go through; none (the default): direct.
  void SetHttpProxy(std::optional<http::ProxyServer> proxy);
  // Replaces the objects CreateObject makes ("WScript.Shell", "Scripting.FileSystemObject",
  // "Scripting.Dictionary", "VBScript.RegExp", the HTTP request objects).
  void SetObjectFactory(ObjectFactory factory);

  bool AddNamedItem(std::string_view name, unsigned flags);
  // Compiles a text for the global context (empty item name) or a named item's. A syntax error
  // goes to the site and fails the call. In the Started or Connected state the text's
  // top-level statements run at once, otherwise when the engine is started.
  bool ParseScriptText(std::string_view text, std::string_view itemName = {}, uint32_t startingLine = 0);
  // Started or Connected runs the top-level statements of the texts parsed so far (false when
  // one of them failed; the error went to the site); Disconnected keeps the script loaded;
  // Closed is Close().
  bool SetScriptState(ScriptState state);
  ScriptState GetScriptState() const;
  // The dispatch of the global context or of a named item; null before a site is set, after
  // Close, or for an unknown item.
  std::shared_ptr<ScriptDispatch> GetScriptDispatch(std::string_view itemName = {});
  // Stops the running script (from any thread): it ends with an error at its next step, and a
  // wait for a program it started ends too.
  void InterruptScriptThread();
  // Ends the engine: the script, its named items and the site are released.
  void Close();

 private:
  std::shared_ptr<EngineCore> core_;
  std::shared_ptr<std::atomic<bool>> interrupt_;
};

}  // namespace velmora::script
