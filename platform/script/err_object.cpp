/*
 * Exposes the interpreter's shared ErrState to scripts as an object. Number, Description and
 * Source read and write that state, while HelpFile and HelpContext are fixed values that ignore
 * assignment. Clear resets the state. Raise does not write the state itself: it returns an error
 * outcome carrying the number, description and source, for the caller to turn into a runtime
 * error.
 */
#include "platform/script/err_object.h"

#include "platform/script/builtins.h"
#include "platform/script/conversions.h"
#include "platform/script/errors.h"

namespace velmora::script {

namespace {

class ErrObject : public Object {
 public:
  explicit ErrObject(std::shared_ptr<ErrState> state) : state_(std::move(state)) {}

  std::string TypeName() const override { return "ErrObject"; }

  bool HasMember(std::string_view name) const override {
    // The empty name is the default member, which Invoke maps to Number.
    return name.empty() || name == "number" || name == "description" || name == "source" || name == "helpfile" ||
           name == "helpcontext" || name == "clear" || name == "raise";
  }

  Outcome Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) override {
    if (name.empty() || name == "number") return Property(access, args, result, [&](const Value* v) {
             if (v) state_->number = ToLong(*v);
             return Value::Long(state_->number);
           });
    if (name == "description") return Property(access, args, result, [&](const Value* v) {
             if (v) state_->description = ToText(*v);
             return Value::Str(state_->description);
           });
    if (name == "source") return Property(access, args, result, [&](const Value* v) {
             if (v) state_->source = ToText(*v);
             return Value::Str(state_->source);
           });
    if (name == "helpfile") return Property(access, args, result, [](const Value*) { return Value::Str(""); });
    if (name == "helpcontext") return Property(access, args, result, [](const Value*) { return Value::Long(0); });
    // Clear and Raise can only be called; assigning to them is an unknown member.
    if (access != Access::Get) return Outcome::Error(error::kNoSuchMember);
    if (name == "clear") {
      if (!args.empty()) return Outcome::Error(error::kWrongArgumentCount);
      state_->Clear();
      return Outcome::Ok();
    }
    if (name == "raise") return Raise(args);
    return Outcome::Error(error::kNoSuchMember);
  }

 private:
  template <typename F>
  static Outcome Property(Access access, std::vector<Value>& args, Value& result, F&& property) {
    // Set Err.Number = x is refused; only Let assignment is accepted.
    if (access == Access::PutRef) return Outcome::Error(error::kNoSuchMember);
    if (access == Access::Put) {
      if (args.size() != 1) return Outcome::Error(error::kWrongArgumentCount);
      property(&args[0]);
      return Outcome::Ok();
    }
    if (!args.empty()) return Outcome::Error(error::kWrongArgumentCount);
    result = property(nullptr);
    return Outcome::Ok();
  }

  static Outcome Raise(std::vector<Value>& args) {
    // Only the number is required; source and description are optional, as are the two help
    // arguments, up to five in all.
    if (!HasArg(args, 0) || args.size() > 5) return Outcome::Error(error::kWrongArgumentCount);
    const int32_t number = ToLong(args[0]);
    // Number 0 is refused as an invalid call.
    if (number == 0) return Outcome::Error(error::kInvalidCall);
    std::string source = HasArg(args, 1) ? ToText(args[1]) : std::string(kRuntimeErrorSource);
    std::string description = HasArg(args, 2) ? ToText(args[2]) : ErrorText(number);
    // An empty text counts as absent. For example, Err.Raise 13, "", "" gets ErrorText(13) and the
    // runtime error source.
    if (description.empty()) description = ErrorText(number);
    if (source.empty()) source = std::string(kRuntimeErrorSource);
    return Outcome::Error(number, std::move(description), std::move(source));
  }

  std::shared_ptr<ErrState> state_;
};

}  // namespace

std::shared_ptr<Object> MakeErrObject(std::shared_ptr<ErrState> state) {
  return std::make_shared<ErrObject>(std::move(state));
}

}  // namespace velmora::script
