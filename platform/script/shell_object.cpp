/*
 * Implements the script's shell object and the environment object it hands out. Both share one
 * ShellContext: its environment map overlays the process environment, and its currentDirectory
 * takes the place of the process's working directory for the script's programs and relative paths.
 * Run starts a command line through the process module, optionally waiting in a way the script's
 * interrupt or a service stop can cancel. Exec goes through StartExec, and
 * ExpandEnvironmentStrings replaces %NAME% forms. Setting a variable or the directory changes only
 * the context, never the process's own state.
 */
#include "platform/script/shell_object.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/process/process.h"
#include "platform/stop/stop_signal.h"
#include "platform/script/builtins.h"
#include "platform/script/exec_object.h"
#include "platform/script/conversions.h"
#include "platform/script/errors.h"
#include "platform/script/text.h"

// The process's environment block, as POSIX provides it, read when the variables are enumerated.
extern char** environ;

namespace velmora::script {

namespace {

// The script's own variables are checked first, so one that the script set hides a process
// variable of the same name.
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
    // The size is checked after each replacement, so repeated long values are stopped early.
    CheckTextSize(out.size());
  }
  out.append(text, pos, std::string::npos);
  CheckTextSize(out.size());
  return out;
}

// When the script has set no folder, the process's own directory is used. A path too long for the
// buffer gives an empty string.
std::string CurrentDirectory(const ShellContext& context) {
  if (!context.currentDirectory.empty()) return context.currentDirectory;
  char buffer[4096];
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

class EnvironmentObject : public Object {
 public:
  explicit EnvironmentObject(std::shared_ptr<ShellContext> context) : context_(std::move(context)) {}

  std::string TypeName() const override { return "IWshEnvironment"; }
  bool HasMember(std::string_view name) const override {
    return name.empty() || name == "item" || name == "count" || name == "length" || name == "remove";
  }

  // "NAME=value" of every variable, the script's own included, as For Each gives them.
  bool Enumerate(std::vector<Value>& items) override {
    // The std::map sorts by name and lets a later write win, so the result is alphabetical and the
    // script's value replaces the process's value for the same name.
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      const size_t equals = entry.find('=');
      // Entries without an = are skipped.
      if (equals != std::string::npos) all[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    for (const auto& [variable, value] : context_->environment) all[variable] = value;
    for (const auto& [variable, value] : all) items.push_back(Value::Str(variable + "=" + value));
    return true;
  }

  Outcome Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) override {
    if (!HasMember(name)) return Outcome::Error(error::kNoSuchMember);
    // Count, Length and Remove are read-only calls.
    if (name == "count" || name == "length" || name == "remove") {
      if (access != Access::Get) return Outcome::Error(error::kNoSuchMember);
      if (name == "remove") {
        if (args.size() != 1) return Outcome::Error(error::kWrongArgumentCount);
        // Only what the script set can go: the process's own environment is not the script's.
        context_->environment.erase(ToText(args[0]));
        return Outcome::Ok();
      }
      if (!args.empty()) return Outcome::Error(error::kWrongArgumentCount);
      std::vector<Value> items;
      // Count walks the merged set, so a name present in both sources counts once.
      Enumerate(items);
      result = Value::Long(static_cast<int32_t>(items.size()));
      return Outcome::Ok();
    }
    // Reading by name, through Item or the default member, gives "" for a variable that does not
    // exist.
    if (access == Access::Get) {
      if (args.size() != 1) return Outcome::Error(error::kWrongArgumentCount);
      result = Value::Str(Variable(*context_, ToText(args[0])).value_or(std::string()));
      return Outcome::Ok();
    }
    // Assigning needs a name and a value. Assigning with Set is refused.
    if (access == Access::PutRef || args.size() != 2) return Outcome::Error(error::kWrongArgumentCount);
    const std::string variable = ToText(args[0]);
    // A name that is empty or contains = is refused, since it would break the NAME=value form used
    // by Enumerate and Run.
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
    return name == "run" || name == "exec" || name == "environment" || name == "expandenvironmentstrings" ||
           name == "currentdirectory";
  }

  Outcome Invoke(std::string_view name, Access access, std::vector<Value>& args, Value& result) override {
    // CurrentDirectory is handled before the Get-only check because it can also be assigned.
    if (name == "currentdirectory") return Directory(access, args, result);
    if (!HasMember(name) || access != Access::Get) return Outcome::Error(error::kNoSuchMember);
    if (name == "run") return Run(args, result);
    if (name == "exec") {
      // Exec needs exactly one argument, and that argument must not be left out.
      if (args.size() != 1 || args[0].IsMissing()) return Outcome::Error(error::kWrongArgumentCount);
      return StartExec(ToText(args[0]), context_, result);
    }
    if (name == "environment") {
      if (args.size() > 1) return Outcome::Error(error::kWrongArgumentCount);
      // The system, user, volatile and process views are all the process environment here.
      const std::string kind = HasArg(args, 0) ? Lower(ToText(args[0])) : "system";
      if (kind != "system" && kind != "user" && kind != "volatile" && kind != "process")
        return Outcome::Error(error::kInvalidCall);
      // Every kind gives an object over the same shared context, so a change made through one view
      // shows in all of them.
      result = Value::Obj(std::make_shared<EnvironmentObject>(context_));
      return Outcome::Ok();
    }
    // What remains is ExpandEnvironmentStrings.
    if (args.size() != 1) return Outcome::Error(error::kWrongArgumentCount);
    result = Value::Str(Expand(*context_, ToText(args[0])));
    return Outcome::Ok();
  }

 private:
  Outcome Run(std::vector<Value>& args, Value& result) {
    // The arguments are command, optional window style and optional wait flag, so one to three.
    if (!HasArg(args, 0) || args.size() > 3) return Outcome::Error(error::kWrongArgumentCount);
    const std::string command = ToText(args[0]);
    if (HasArg(args, 1)) ToLong(args[1]);  // the window style: checked, without meaning here
    process::StartOptions options;
    // The call waits only when the third argument is given and is true.
    options.wait = HasArg(args, 2) && ToBool(args[2]);
    options.cancelWait = context_->interrupt.get();
    // A stop of the process ends the wait too; the program goes on alone, as an unwaited one does.
    options.cancelFd = stop::StopFd();
    options.workingDirectory = context_->currentDirectory;
    // The script's variables are passed to the program as extra NAME=value entries.
    for (const auto& [variable, value] : context_->environment) options.extraEnv.push_back(variable + "=" + value);
    const process::StartResult started = process::StartCommandLine(command, options);
    if (!started.started) return StartFailure(started.error);
    // A cancelled wait counts as an abort only when the service stop is raised; a wait cancelled
    // any other way falls through to the result below.
    if (started.waitCancelled && stop::StopRaised()) return Outcome::Error(error::kAborted, error::kStoppedByServiceText);
    // Without wait the answer is 0; a program that did not exit normally gives -1.
    result = Value::Long(options.wait ? (started.exited ? started.exitCode : -1) : 0);
    return Outcome::Ok();
  }

  // The folder must exist; it holds for this script's programs and file names only.
  Outcome Directory(Access access, std::vector<Value>& args, Value& result) {
    if (access == Access::Get) {
      if (!args.empty()) return Outcome::Error(error::kWrongArgumentCount);
      result = Value::Str(CurrentDirectory(*context_));
      return Outcome::Ok();
    }
    if (access == Access::PutRef || args.size() != 1) return Outcome::Error(error::kWrongArgumentCount);
    // A relative folder is resolved against the current script folder. realpath then makes it
    // absolute with links resolved, so later ScriptPath joins start from a stable absolute path.
    const std::string folder = ScriptPath(*context_, ToText(args[0]));
    char resolved[PATH_MAX];
    struct stat st {};
    if (::realpath(folder.c_str(), resolved) == nullptr || ::stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode))
      return Outcome::Error(static_cast<int32_t>(0x80070002u), "The system cannot find the file specified.");
    // Only the context changes; the process's own working directory stays as it was.
    context_->currentDirectory = resolved;
    return Outcome::Ok();
  }

  std::shared_ptr<ShellContext> context_;
};

}  // namespace

std::shared_ptr<Object> MakeShellObject(std::shared_ptr<ShellContext> context) {
  return std::make_shared<ShellObject>(std::move(context));
}

// Empty and absolute paths are returned unchanged, and so is every path while no folder is set.
// Example: with folder "/srv", "a.txt" becomes "/srv/a.txt".
std::string ScriptPath(const ShellContext& context, const std::string& path) {
  if (path.empty() || path[0] == '/' || context.currentDirectory.empty()) return path;
  return context.currentDirectory + "/" + path;
}

// Maps the errno from a failed start to a script error: the not-found cases share one error, the
// permission cases another, and anything else gets the general error with strerror's text.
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

}  // namespace velmora::script
