#pragma once
// "WScript.Shell": Run starts a program from a command line (no shell in between; the window
// style is accepted and has no meaning here; with wait it returns the exit code, and a stop of
// the process ends the wait and the script), Environment and ExpandEnvironmentStrings read the
// process environment.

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
};

std::shared_ptr<Object> MakeShellObject(std::shared_ptr<ShellContext> context);

}  // namespace velmora::script
