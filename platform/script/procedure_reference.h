#pragma once
// What GetRef returns: a reference to one of the script's procedures. Calling the reference
// (with or without arguments, or wanting its default value) calls the procedure, so scripts pass
// procedures around as callbacks.

#include <memory>
#include <string>

#include "platform/script/ast.h"
#include "platform/script/value.h"

namespace velmora::script {

class Interpreter;

class ProcedureReference final : public Object {
 public:
  ProcedureReference(std::shared_ptr<const Procedure> procedure, std::weak_ptr<Interpreter*> interpreter)
      : procedure_(std::move(procedure)), interpreter_(std::move(interpreter)) {}

  std::string TypeName() const override { return "Object"; }
  bool HasMember(std::string_view name) const override { return name.empty(); }
  Outcome Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) override;

  const Procedure& procedure() const { return *procedure_; }

 private:
  std::shared_ptr<const Procedure> procedure_;
  std::weak_ptr<Interpreter*> interpreter_;
};

}  // namespace velmora::script
