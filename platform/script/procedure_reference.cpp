/*
 * Makes a procedure callable as an object: only a get with no member name runs it, and only while
 * its interpreter still exists.
 */
#include "platform/script/procedure_reference.h"

#include "platform/script/errors.h"
#include "platform/script/interpreter.h"

namespace velmora::script {

Outcome ProcedureReference::Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) {
  if (!name.empty() || access != Access::Get) return Outcome::Error(error::kNoSuchMember);
  const auto link = interpreter_.lock();
  // An expired link and an empty inner pointer both yield kObjectRequired.
  if (!link || !*link) return Outcome::Error(error::kObjectRequired);
  Interpreter& interpreter = **link;
  return interpreter.RunForObject([&] { return interpreter.CallProcedure(*procedure_, args, nullptr); }, result);
}

}  // namespace velmora::script
