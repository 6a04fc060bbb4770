#pragma once
// Objects of the classes a script defines (`Class ... End Class`, made by `New`): their fields,
// and the order of their Class_Terminate. An object's last reference may go anywhere a value is
// dropped, in the middle of the interpreter's work, so its Class_Terminate does not run there:
// the object waits in its interpreter's queue, which the interpreter empties between statements
// and when a procedure returns, running each Class_Terminate in the order the objects went.

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script/ast.h"
#include "platform/script/interpreter.h"
#include "platform/script/value.h"

namespace velmora::script {

class ClassInstance final : public Object, public std::enable_shared_from_this<ClassInstance> {
 public:
  ClassInstance(std::shared_ptr<const ClassDecl> decl, std::weak_ptr<Interpreter*> interpreter);
  ~ClassInstance() override;
  ClassInstance(const ClassInstance&) = delete;
  ClassInstance& operator=(const ClassInstance&) = delete;

  std::string TypeName() const override { return decl_->name.display; }
  bool HasMember(std::string_view name) const override;
  Outcome Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) override;

  const ClassDecl& decl() const { return *decl_; }
  Scope& fields() { return fields_; }
  // True while its Class_Terminate is still to run.
  bool AwaitsTermination() const { return decl_->terminate && !terminated_; }
  void MarkTerminated() { terminated_ = true; }

 private:
  std::shared_ptr<const ClassDecl> decl_;
  std::weak_ptr<Interpreter*> interpreter_;
  Scope fields_;
  bool terminated_ = false;
};

// Instances whose last reference went and whose Class_Terminate is due.
struct TerminationQueue {
  std::deque<ClassInstance*> pending;
  ~TerminationQueue();  // the interpreter is going: they are destroyed without running it
};

// How instances are owned: the last reference hands an instance with a Class_Terminate to the
// queue (while there is one) instead of destroying it.
struct InstanceDeleter {
  std::weak_ptr<TerminationQueue> queue;
  void operator()(ClassInstance* instance) const;
};

}  // namespace velmora::script
