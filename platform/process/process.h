#pragma once
// Starting programs without a shell. A command line is split into arguments by the quoting rules
// administrators know from command lines (double quotes group, backslashes escape a quote), the
// program is looked up on PATH when it has no slash, and it starts with none of our descriptors
// but standard input, output and error. A start failure (no such program, not executable) is
// reported synchronously. Every child is reaped: waited for by the caller or by a reaper. A
// program may also be started for another user of the system: it then takes that user's groups,
// group id and user id before it runs, in the user's home with the user's clean environment.

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/user_account.h"

namespace velmora::process {

// Splits a command line into arguments. Whitespace separates arguments outside quotes; "..."
// groups; 2n backslashes before a quote give n backslashes and the quote toggles grouping;
// 2n+1 backslashes before a quote give n backslashes and a literal quote; other backslashes are
// literal.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

struct StartOptions {
  bool wait = false;                           // wait for the exit
  std::optional<std::chrono::milliseconds> waitLimit;  // with wait: give up waiting after this
  const std::atomic<bool>* cancelWait = nullptr;        // with wait: stop waiting once this is true
  int cancelFd = -1;  // with wait: stop waiting once this descriptor is readable (a stop signal)
  std::vector<std::string> extraEnv;           // "NAME=value" added to (or replacing in) ours
  std::string workingDirectory;                // empty: ours
  bool newProcessGroup = false;                // the child leads a process group of its own
  bool newSession = false;      // the child leads a session (and group) of its own, without a terminal
  std::string outputFile;       // set: standard input from /dev/null, standard output and error into
                                // this file (created 0640, or emptied)
  bool reapInBackground = true;  // without wait: false leaves waiting for the child to the caller
  bool pipes = false;  // without wait, as ourselves: the child's standard input, output and error are
                       // pipes whose other ends StartResult holds
  std::optional<UserAccount> runAs;  // set: the child takes this user's groups, gid and uid, starts in
                                     // its home (or "/" when that cannot be entered) unless
                                     // workingDirectory says otherwise, and gets its
                                     // LoginEnvironment (plus extraEnv) instead of ours
};

struct StartResult {
  bool started = false;
  int error = 0;       // errno of a failed start
  int pid = -1;
  bool exited = false;  // with wait: the child exited normally (exitCode is valid)
  int exitCode = -1;
  bool timedOut = false;  // with waitLimit: still running when the limit passed (reaped later)
  bool waitCancelled = false;  // with cancelWait or cancelFd: still running when waiting was cancelled
  // With pipes: our ends of the child's standard input, output and error, non-blocking and closed
  // on exec; the caller closes them.
  int stdinFd = -1;
  int stdoutFd = -1;
  int stderrFd = -1;
  std::string ErrorText() const;
};

StartResult Start(const std::vector<std::string>& argv, const StartOptions& options = {});

// Our environment with `extra` ("NAME=value") added, an entry of `extra` replacing ours of the
// same name.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra);
StartResult StartCommandLine(std::string_view commandLine, const StartOptions& options = {});

// Waits for child `pid` on a thread of its own, so that a child nobody waits for never lingers
// as a zombie.
void ReapInBackground(int pid);

}  // namespace velmora::process
