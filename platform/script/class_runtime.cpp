/*
 * Gives script-defined classes their runtime. The interpreter builds each instance with its
 * declared fields and Class_Initialize, then routes member reads, Let and Set to a field or a
 * procedure, hiding Private members from code outside the class. Instances reach the interpreter
 * only through a weak link, so host calls made after it is gone get Object required. Releasing an
 * instance that awaits termination only queues it. RunTerminations later runs each queued
 * Class_Terminate, and any instances still queued when the queue is destroyed are deleted without
 * it.
 */
#include "platform/script/class_runtime.h"

#include "platform/script/conversions.h"
#include "platform/script/errors.h"
#include "platform/script/regexp_object.h"

namespace velmora::script {

// ----- the instance -----

ClassInstance::ClassInstance(std::shared_ptr<const ClassDecl> decl, std::weak_ptr<Interpreter*> interpreter)
    : decl_(std::move(decl)), interpreter_(std::move(interpreter)) {}

ClassInstance::~ClassInstance() { ReleaseValues(fields_.TakeValues()); }

bool ClassInstance::HasMember(std::string_view name) const {
  // An empty name asks for the default member; otherwise Private members are reported as absent to
  // outside callers.
  if (name.empty()) return !decl_->defaultMember.empty();
  const ClassMember* member = decl_->Find(std::string(name));
  return member && member->isPublic;
}

Outcome ClassInstance::Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) {
  const auto link = interpreter_.lock();
  // Once the interpreter is gone the weak link fails, and the host gets an Object required outcome
  // instead of a call.
  if (!link || !*link) return Outcome::Error(error::kObjectRequired);
  Interpreter& interpreter = **link;
  // Holding self keeps the instance alive for the whole call, even if the script drops its last
  // reference to it.
  auto self = shared_from_this();
  return interpreter.RunForObject(
      [&] { return interpreter.InvokeClassMember(self, name, name, access, args); }, result);
}

TerminationQueue::~TerminationQueue() {
  for (ClassInstance* instance : pending) delete instance;
}

void InstanceDeleter::operator()(ClassInstance* instance) const {
  if (instance->AwaitsTermination()) {
    // If the interpreter's queue is already gone, the instance falls through and is deleted at
    // once.
    if (const auto waiting = queue.lock()) {
      try {
        waiting->pending.push_back(instance);
        return;
      } catch (...) {
        // No memory to queue it: it goes without its Class_Terminate.
      }
    }
  }
  delete instance;
}

// ----- the interpreter's side -----

Value Interpreter::NewObject(const NewExpr& e) {
  // Script classes are looked up first, so a class the script names RegExp takes the place of the
  // built-in one.
  if (const auto it = classes_.find(e.className.key); it != classes_.end())
    return Value::Obj(CreateInstance(it->second));
  if (e.className.key == "regexp") return Value::Obj(MakeRegExpObject());
  Raise(error::kClassNotDefined, e.className.display);
}

std::shared_ptr<ClassInstance> Interpreter::CreateInstance(const std::shared_ptr<const ClassDecl>& decl) {
  // The deleter routes the last release through the termination queue. Fields are declared before
  // Class_Initialize runs, so that procedure can use them.
  std::shared_ptr<ClassInstance> instance(new ClassInstance(decl, self_), InstanceDeleter{terminations_});
  DeclareVariables(decl->fields, instance->fields());
  if (decl->initialize) {
    std::vector<Value> none;
    CallProcedure(*decl->initialize, none, instance);
  }
  return instance;
}

const Procedure* Interpreter::DirectMethod(const ClassInstance& instance, const std::string& key) const {
  const ClassMember* member = instance.decl().Find(key);
  if (!member || !member->method) return nullptr;
  // A Private method is found only while code of this same class is running.
  if (!member->method->isPublic && activeClass_ != &instance.decl()) return nullptr;
  return member->method;
}

Value Interpreter::InvokeClassMember(const std::shared_ptr<ClassInstance>& self, std::string_view key,
                                     std::string_view display, Access access, std::vector<Value>& args) {
  const ClassDecl& decl = self->decl();
  const std::string name(key.empty() ? std::string_view(decl.defaultMember) : key);
  // With no explicit name and no default member, the name stays empty and the lookup ends in No
  // such member.
  const ClassMember* member = name.empty() ? nullptr : decl.Find(name);
  if (!member) Raise(error::kNoSuchMember, display);
  const bool inside = activeClass_ == &decl;

  if (member->field >= 0) {
    if (!member->isPublic && !inside) Raise(error::kNoSuchMember, display);
    Variable* field = self->fields().Find(name);
    if (access == Access::Get) {
      // Kept alive while its value is read: a method the field's object runs may drop it.
      const Value value = field->value;
      return ApplyArgs(value, args, member->name.display);
    }
    // For a Put or Set the assigned value comes last: obj.Data(2) = 5 arrives as {2, 5}, leaving 2
    // as the only index.
    Value assigned = std::move(args.back());
    args.pop_back();
    if (args.empty()) field->Assign(std::move(assigned));
    else AssignElement(field->value, args, std::move(assigned), access, member->name.display);
    return Value();
  }

  const Procedure* procedure = access == Access::Get ? member->method
                               : access == Access::Put ? member->let
                                                       : member->set;
  if (!procedure) {
    // A read of a member that only has Property Let or Set, or an assignment to a method.
    if (access == Access::Get) Raise(error::kNoSuchMember, display);
    Raise(error::kWrongArgumentCount, display);
  }
  if (!procedure->isPublic && !inside) Raise(error::kNoSuchMember, display);
  if (access == Access::Get && procedure->params.empty() && !args.empty()) {
    // obj.Items(1) where Items takes no arguments: the arguments go to what it returns.
    std::vector<Value> none;
    const Value whole = CallProcedure(*procedure, none, self);
    return ApplyArgs(whole, args, member->name.display);
  }
  return CallProcedure(*procedure, args, self);
}

void Interpreter::AssignElement(Value& target, std::vector<Value>& indexes, Value value, Access access,
                                std::string_view display) {
  if (target.IsArray()) {
    if (const uint32_t nesting = NestingOf(value); nesting && 1 + nesting > kMaxArrayNesting) Raise(error::kOutOfStack);
    // The indexes first: converting one may run script code that changes the target.
    std::vector<int32_t> at;
    for (const Value& v : indexes) {
      if (v.IsMissing()) Raise(error::kSubscript);
      at.push_back(ToLong(v));
    }
    // The offset is then taken from whatever the target holds now.
    if (!target.IsArray()) Raise(error::kTypeMismatch, display);
    const auto offset = target.AsArray().Offset(at);
    if (!offset) Raise(error::kSubscript);
    Array& array = target.MutableArray();
    array.nesting = std::max(array.nesting, NestingOf(value) + 1);
    array.items[*offset] = std::move(value);
    return;
  }
  if (target.IsObject()) {
    const Value object = target;
    // The value goes last, where InvokeClassMember takes it back off the arguments.
    indexes.push_back(std::move(value));
    InvokeMember(object, Name{}, access, indexes, display);
    return;
  }
  Raise(error::kTypeMismatch, display);
}

void Interpreter::RunTerminations() {
  auto& pending = terminations_->pending;
  // A Class_Terminate may release more instances, which join the queue, so the loop runs until the
  // queue is empty.
  while (!pending.empty()) {
    ClassInstance* released = pending.front();
    pending.pop_front();
    released->MarkTerminated();
    // This pointer now owns the instance: when it drops after the call, the same deleter decides
    // its fate again.
    const std::shared_ptr<ClassInstance> me(released, InstanceDeleter{terminations_});
    try {
      std::vector<Value> none;
      CallProcedure(*released->decl().terminate, none, me);
    } catch (RuntimeError& e) {
      // A failing Class_Terminate ends itself only; the engine's stop goes on up.
      if (!e.trappable) throw;
    }
  }
}

}  // namespace velmora::script
