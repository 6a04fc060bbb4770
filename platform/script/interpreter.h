#pragma once
// Runs syntax trees: scopes and variables, procedure calls with ByRef and ByVal parameters, the
// statements, name lookup (variables, procedures, the members of the object whose method runs,
// named items and their members, built-ins), classes and their objects, code made at run time
// (Execute, ExecuteGlobal, Eval, GetRef), Err and On Error Resume Next, and the step budget that
// ends a script which runs too long. The service's stop ends a running script too.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/script/ast.h"
#include "platform/script/errors.h"
#include "platform/script/lexer.h"
#include "platform/script/stack_limit.h"
#include "platform/script/value.h"

namespace velmora::script {

// Makes the object CreateObject asks for; null when there is none by that name.
using ObjectFactory = std::function<std::shared_ptr<Object>(std::string_view progId)>;
// Receives the text of MsgBox.
using MessageHook = std::function<void(const std::string& text)>;

inline constexpr uint64_t kDefaultStepBudget = 10'000'000;
// Deepest nesting of calls, statements and expressions while running. Nesting also stops short
// of the end of the running thread's stack, whatever its size.
inline constexpr uint32_t kMaxRunDepth = 2500;

// What Err holds; the Err object and the interpreter share it.
struct ErrState {
  int32_t number = 0;
  std::string description;
  std::string source;
  void Clear() { *this = ErrState{}; }
};

// A variable, or a ByRef parameter bound to an element of an array variable. A bound parameter
// is the element itself for the whole call: it reaches the element through its array at every
// use, so reads of the array and other parameters naming the same element see one value.
struct Variable {
  Value value;  // unused by a bound parameter
  bool isConst = false;
  // How many elements of this variable's array running procedures hold ByRef: while any is
  // held, the array is not resized, erased or replaced (error 10).
  uint32_t heldElements = 0;
  // For a bound parameter: the variable holding the array, and the element's offset in each
  // level of arrays down from it.
  Variable* owner = nullptr;
  std::vector<size_t> path;

  const Value& Get() const;
  // The value for writing: the arrays down to a bound element are made unshared, and count
  // `nestingBelow` more levels of arrays below it (the depth of what is about to be stored).
  Value& Slot(uint32_t nestingBelow = 0);
  // Replaces the whole value (assignment, ReDim, Erase).
  void Assign(Value v);
  // Levels of arrays between the variable that holds them and this one (0 when unbound).
  size_t Depth() const { return owner ? owner->Depth() + path.size() : 0; }
};

// The names of one scope. Variables keep their address for the scope's life, so a ByRef
// parameter can point at its caller's variable.
class Scope {
 public:
  Variable* Find(const std::string& key) const;
  Variable* Add(const std::string& key);
  void Bind(const std::string& key, Variable* outside);
  // Moves every value out, leaving the variables empty.
  std::vector<Value> TakeValues();

 private:
  std::unordered_map<std::string, Variable*> names_;
  std::deque<Variable> owned_;
};

class ClassInstance;
struct TerminationQueue;

class Interpreter {
 public:
  Interpreter();
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  void SetObjectFactory(ObjectFactory factory) { factory_ = std::move(factory); }
  void SetMessageHook(MessageHook hook) { messageHook_ = std::move(hook); }
  void SetStepBudget(uint64_t steps) { budget_ = steps; }
  // A named item: `visible` makes its name an object in scripts, `globalMembers` makes its
  // members usable without the name. `resolve` supplies the object when first needed.
  void AddNamedItem(std::string_view name, bool visible, bool globalMembers,
                    std::function<std::shared_ptr<Object>()> resolve);
  // Raised from any thread: the running script stops at its next step.
  const std::shared_ptr<std::atomic<bool>>& interruptFlag() const { return interrupt_; }

  // Adds a parsed text's procedures, classes and global names (a procedure or class defined
  // before is an error).
  std::optional<CompileError> Load(const Unit& unit);
  // Runs the top-level statements of a loaded text.
  std::optional<RuntimeError> Run(const Unit& unit);
  std::shared_ptr<const Procedure> FindProcedure(std::string_view name) const;
  // Calls a procedure without arguments; `result` receives a Function's value.
  std::optional<RuntimeError> Call(const Procedure& procedure, Value* result);

  // Services for the built-in functions.
  void Message(const std::string& text);
  std::shared_ptr<Object> CreateObject(std::string_view progId);
  Value ErrObject() const { return Value::Obj(errObject_); }
  uint32_t& randomSeed() { return randomSeed_; }
  float& lastRandom() { return lastRandom_; }

  // For the script's own objects (class instances, procedure references) called from outside
  // the interpreter's walk, such as a default value wanted by a conversion or a callback of
  // another object: runs `call` within the current run, or as a run of its own when none is
  // under way.
  Outcome RunForObject(const std::function<Value()>& call, Value& result);
  // Calls a procedure with argument values; `me` is the object for a class's procedure.
  Value CallProcedure(const Procedure& procedure, std::vector<Value>& args,
                      const std::shared_ptr<ClassInstance>& me);
  // A member of a class instance, as code outside the class reaches it.
  Value InvokeClassMember(const std::shared_ptr<ClassInstance>& self, std::string_view key, std::string_view display,
                          Access access, std::vector<Value>& args);

 private:
  enum class Flow { Normal, ExitDo, ExitFor, ExitProcedure };

  struct Frame {
    Scope locals;
    Scope* scope = nullptr;  // where new names go: the locals, or the globals at top level
    const Procedure* procedure = nullptr;
    std::shared_ptr<ClassInstance> me;  // the object whose method runs (Me); null outside classes
    std::vector<Value> with;            // the objects of the enclosing With blocks, innermost last
    bool optionExplicit = false;
    bool resumeNext = false;
  };

  struct NamedItem {
    std::string key;
    bool visible = false;
    bool globalMembers = false;
    std::function<std::shared_ptr<Object>()> resolve;
    std::shared_ptr<Object> object;
    bool resolved = false;
  };

  class DepthGuard {
   public:
    explicit DepthGuard(Interpreter& in);
    ~DepthGuard() { --in_.depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

   private:
    Interpreter& in_;
  };

  template <typename F>
  std::optional<RuntimeError> Guarded(F&& body);
  void Step();
  [[noreturn]] void Abort(std::string description);
  void CheckInterrupt();
  void SetErr(const RuntimeError& e);

  void Declare(const Declarations& declarations, Scope& scope);
  static void DeclareVariables(const std::vector<VariableDecl>& variables, Scope& scope);
  void Define(const Unit& unit);
  Flow ExecBlock(const Block& block, Frame& frame);
  Flow Exec(const Stmt& stmt, Frame& frame);
  Flow ExecIf(const IfStmt& s, Frame& frame);
  Flow ExecSelect(const SelectStmt& s, Frame& frame);
  Flow ExecFor(const ForStmt& s, Frame& frame);
  Flow ExecForEach(const ForEachStmt& s, Frame& frame);
  Flow ExecDo(const DoStmt& s, Frame& frame);
  void ExecAssign(const AssignStmt& s, Frame& frame);
  void ExecReDim(const ReDimStmt& s, Frame& frame);
  void ExecErase(const EraseStmt& s, Frame& frame);
  void ExecRandomize(const RandomizeStmt& s, Frame& frame);
  Flow ExecWith(const WithStmt& s, Frame& frame);

  Value Eval(const Expr& e, Frame& frame);
  bool Condition(const Expr& e, Frame& frame);
  std::vector<Value> EvalArgs(const std::vector<ExprPtr>& args, Frame& frame);
  Value EvalName(const Name& name, Frame& frame);
  Value EvalCall(const Expr& callee, const std::vector<ExprPtr>& args, Frame& frame);
  Value CallName(const Name& name, const std::vector<ExprPtr>& args, Frame& frame);
  Value CallUser(const Procedure& p, const std::vector<ExprPtr>& args, Frame& caller,
                 const std::shared_ptr<ClassInstance>& me = nullptr);
  Value RunProcedure(const Procedure& p, Frame& frame);
  Value ApplyArgs(const Value& target, std::vector<Value>& args, std::string_view display);
  Value InvokeMember(const Value& target, const Name& member, Access access, std::vector<Value>& args,
                     std::string_view objectDisplay);

  Variable* Lookup(const std::string& key, const Frame& frame) const;
  // A method or property of the object whose method runs, by name; fields are variables.
  const ClassMember* OwnProcedure(const std::string& key, const Frame& frame) const;
  // The variable a name stands for, created when the rules allow (no Option Explicit, or
  // `create` for ReDim); null when the name is something else (procedure, built-in, item).
  Variable* VariableFor(const Name& name, Frame& frame, bool create);
  bool IsOtherName(const std::string& key);
  void AssignName(const Name& name, Value value, bool isSet, Frame& frame);
  void AssignIndexed(const CallExpr& target, Value value, bool isSet, Frame& frame);
  // Stores `value` at the element the argument lists name within the variable's arrays (an
  // object on the last level takes it as its default member).
  void StoreIndexed(Variable& variable, std::string_view display, std::vector<std::vector<Value>> lists, Value value,
                    Access access);
  // An argument `a(i)`, `m(i, j)` or `a(i)(j)` whose name is an array variable: its argument
  // lists evaluated once and the value they name; `variable` is set when arrays all the way
  // down hold the element, which is then at `path` within it, so that a ByRef parameter can be
  // bound to it.
  struct IndexedArgument {
    Variable* variable = nullptr;
    std::vector<size_t> path;
    Value value;
  };
  std::optional<IndexedArgument> IndexedVariable(const CallExpr& arg, Frame& frame);
  NamedItem* FindItem(const std::string& key);
  std::shared_ptr<Object> ItemObject(NamedItem& item);
  NamedItem* GlobalMemberItem(const std::string& key);

  // Classes (class_runtime.cpp).
  Value NewObject(const NewExpr& e);
  std::shared_ptr<ClassInstance> CreateInstance(const std::shared_ptr<const ClassDecl>& decl);
  // The procedure that `obj.name args` calls directly (its ByRef parameters reach the caller's
  // variables); null when the member is no accessible method.
  const Procedure* DirectMethod(const ClassInstance& instance, const std::string& key) const;
  void AssignElement(Value& target, std::vector<Value>& indexes, Value value, Access access,
                     std::string_view display);
  void RunTerminations();

  // Code made at run time (dynamic_code.cpp): Execute, ExecuteGlobal, Eval and GetRef.
  static bool IsIntrinsic(const std::string& key);
  std::optional<Value> CallIntrinsic(const Name& name, std::vector<Value>& args, Frame& frame);
  void ExecuteText(const std::string& text, Frame& frame, bool global);
  Value EvalText(const std::string& text, Frame& frame);

  // Released instances waiting for their Class_Terminate; outlives every value of the script.
  std::shared_ptr<TerminationQueue> terminations_;
  Scope globals_;
  std::unordered_map<std::string, std::shared_ptr<const Procedure>> procedures_;
  std::unordered_map<std::string, std::shared_ptr<const ClassDecl>> classes_;
  std::vector<NamedItem> items_;
  std::shared_ptr<ErrState> err_;
  std::shared_ptr<Object> errObject_;
  ObjectFactory factory_;
  MessageHook messageHook_;
  std::shared_ptr<std::atomic<bool>> interrupt_;
  uint64_t budget_ = kDefaultStepBudget;
  uint64_t steps_ = 0;
  uint32_t depth_ = 0;
  bool running_ = false;
  const ClassDecl* activeClass_ = nullptr;  // the class whose procedure runs: its private members are reachable
  StackLimit stack_;  // measured when a run begins
  // What the script's own objects reach their interpreter through; empty once it is gone.
  std::shared_ptr<Interpreter*> self_;
  uint32_t randomSeed_ = 0x50000;
  float lastRandom_ = 0;
};

}  // namespace velmora::script
