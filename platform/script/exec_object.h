#pragma once
// What WScript.Shell's Exec returns: a program started with pipes for its standard input,
// output and error (no shell in between). Status (0 running, 1 done), ExitCode, ProcessID,
// Terminate, and the streams StdOut and StdErr (Read, ReadLine, ReadAll, Skip, SkipLine,
// AtEndOfStream, AtEndOfLine) and StdIn (Write, WriteLine, WriteBlankLines, Close). While the
// script waits on one output stream the other is read too, so a program that fills one pipe
// never blocks a script reading the other. Every wait ends when the service stops or the engine
// is interrupted; the program goes on then, and is reaped when it ends.

#include <memory>
#include <string>

#include "platform/script/shell_object.h"
#include "platform/script/value.h"

namespace velmora::script {

// Starts the command line; a failed start is the outcome (the status code of the system error).
Outcome StartExec(const std::string& commandLine, const std::shared_ptr<ShellContext>& context, Value& result);

}  // namespace velmora::script
