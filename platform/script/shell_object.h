#pragma once
// "WScript.Shell": Run starts a program from a command line (no shell in between; the window
// style is accepted and has no meaning here; with wait it returns the exit code, and a stop of
// the process ends the wait and the script), Exec starts one with pipes (see exec_object.h),
// Environment and ExpandEnvironmentStrings read the process environment, CurrentDirectory is the
// folder programs start in and relative file names mean.

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "platform/script/value.h"

namespace velmora::script {

// What the shell objects of one engine share: the variables the script set through Environment
// (seen by its own reads and by the programs it starts, never by the host process) and the
// engine's interrupt flag, which also ends a wait for a program.
struct ShellContext {
  std::shared_ptr<const std::atomic<bool>> interrupt;
  std::map<std::string, std::string> environment;
  // Set by the script's CurrentDirectory: where its programs start and what its relative file
  // names are relative to. Empty: the process's own; the process's is never changed.
  std::string currentDirectory;
};

std::shared_ptr<Object> MakeShellObject(std::shared_ptr<ShellContext> context);

// A file name as the script means it: relative to its current directory.
std::string ScriptPath(const ShellContext& context, const std::string& path);

// A failed start as the error scripts see: the status code of the system error.
Outcome StartFailure(int error);

}  // namespace velmora::script
