#include "platform/script/shell_object.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/process/process.h"
#include "platform/stop/stop_signal.h"
#include "platform/script/builtins.h"
#include "platform/script/conversions.h"
#include "platform/script/errors.h"
#include "platform/script/text.h"

namespace velmora::script {

namespace {

constexpr char kStoppingText[] = "The script was stopped: the service is stopping";

std::optional<std::string> Variable(const ShellContext& context, const std::string& name) {
  if (const auto it = context.environment.find(name); it != context.environment.end()) return it->second;
  if (const char* value = std::getenv(name.c_str())) return std::string(value);
  return std::nullopt;
}

// %NAME% is replaced by the variable's value; unknown names stay as they are.
std::string Expand(const ShellContext& context, const std::string& text) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t open = text.find('%', pos);
    if (open == std::string::npos) break;
    const size_t close = text.find('%', open + 1);
    if (close == std::string::npos) break;
    out.append(text, pos, open - pos);
    const std::string name = text.substr(open + 1, close - open - 1);
    if (const auto value = name.empty() ? std::nullopt : Variable(context, name)) {
      out += *value;
      pos = close + 1;
    } else {
      out += '%';
      out.append(name);
      pos = close;  // the closing % may open the next name
    }
    CheckTextSize(out.size());
  }
  out.append(text, pos, std::string::npos);
  CheckTextSize(out.size());
  return out;
}

// A failed start as the error scripts see: the status code of the system error.
Outcome StartFailure(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return Outcome::Error(static_cast<int32_t>(0x80070002u), "The system cannot find the file specified.");
    case EACCES:
    case EPERM:
      return Outcome::Error(static_cast<int32_t>(0x80070005u), "Access is denied.");
    default:
      return Outcome::Error(static_cast<int32_t>(0x80004005u), std::strerror(error));
  }
}

class EnvironmentObject : public Object {
 public:
  explicit EnvironmentObject(std::shared_ptr<ShellContext> context) : context_(std::move(context)) {}

  std::string TypeName() const override { return "IWshEnvironment"; }
  bool HasMember(std::string_view name) const override { return name.empty() || name == "item"; }

  Outcome Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) override {
    if (!HasMember(name)) return Outcome::Error(error::kNoSuchMember);
    if (access == Access::Get) {
      if (args.size() != 1) return Outcome::Error(error::kWrongArgumentCount);
      result = Value::Str(Variable(*context_, ToText(args[0])).value_or(std::string()));
      return Outcome::Ok();
    }
    if (access == Access::PutRef || args.size() != 2) return Outcome::Error(error::kWrongArgumentCount);
    const std::string variable = ToText(args[0]);
    if (variable.empty() || variable.find('=') != std::string::npos) return Outcome::Error(error::kInvalidCall);
    context_->environment[variable] = ToText(args[1]);
    return Outcome::Ok();
  }

 private:
  std::shared_ptr<ShellContext> context_;
};

class ShellObject : public Object {
 public:
  explicit ShellObject(std::shared_ptr<ShellContext> context) : context_(std::move(context)) {}

  std::string TypeName() const override { return "IWshShell3"; }

  bool HasMember(std::string_view name) const override {
    return name == "run" || name == "environment" || name == "expandenvironmentstrings";
  }

  Outcome Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) override {
    if (!HasMember(name) || access != Access::Get) return Outcome::Error(error::kNoSuchMember);
    if (name == "run") return Run(args, result);
    if (name == "environment") {
      if (args.size() > 1) return Outcome::Error(error::kWrongArgumentCount);
      // The system, user, volatile and process views are all the process environment here.
      const std::string kind = HasArg(args, 0) ? Lower(ToText(args[0])) : "system";
      if (kind != "system" && kind != "user" && kind != "volatile" && kind != "process")
        return Outcome::Error(error::kInvalidCall);
      result = Value::Obj(std::make_shared<EnvironmentObject>(context_));
      return Outcome::Ok();
    }
    if (args.size() != 1) return Outcome::Error(error::kWrongArgumentCount);
    result = Value::Str(Expand(*context_, ToText(args[0])));
    return Outcome::Ok();
  }

 private:
  Outcome Run(std::vector<Value>& args, Value& result) {
    if (!HasArg(args, 0) || args.size() > 3) return Outcome::Error(error::kWrongArgumentCount);
    const std::string command = ToText(args[0]);
    if (HasArg(args, 1)) ToLong(args[1]);  // the window style: checked, without meaning here
    process::StartOptions options;
    options.wait = HasArg(args, 2) && ToBool(args[2]);
    options.cancelWait = context_->interrupt.get();
    // A stop of the process ends the wait too; the program goes on alone, as an unwaited one does.
    options.cancelFd = stop::StopFd();
    for (const auto& [variable, value] : context_->environment) options.extraEnv.push_back(variable + "=" + value);
    const process::StartResult started = process::StartCommandLine(command, options);
    if (!started.started) return StartFailure(started.error);
    if (started.waitCancelled && stop::StopRaised()) return Outcome::Error(error::kAborted, kStoppingText);
    // Without wait the answer is 0; a program that did not exit normally gives -1.
    result = Value::Long(options.wait ? (started.exited ? started.exitCode : -1) : 0);
    return Outcome::Ok();
  }

  std::shared_ptr<ShellContext> context_;
};

}  // namespace

std::shared_ptr<Object> MakeShellObject(std::shared_ptr<ShellContext> context) {
  return std::make_shared<ShellObject>(std::move(context));
}

}  // namespace velmora::script
