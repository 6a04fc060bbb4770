#pragma once
// Runs programs from tests: to completion with their output captured, or in the background
// (a service under test) with a way to signal and reap them.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace velmora::testing {

struct CommandResult {
  int exitCode = -1;  // -1 when it did not exit normally (signal or time-out)
  std::string out;
  std::string err;
  bool timedOut = false;
};

// Runs argv[0] (a path) with the current environment plus `extraEnv` ("NAME=value").
CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnv = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

class BackgroundProcess {
 public:
  BackgroundProcess() = default;
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // Starts the program with stdout and stderr going to `logFile` (appended).
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
             const std::string& logFile);
  bool Signal(int signo);
  // Waits for the exit; returns the exit code, or -1 on time-out or death by signal.
  int Wait(std::chrono::milliseconds timeout);
  bool Running();
  // Asks a running program to end (SIGTERM) and kills it when it has not ended within `grace`.
  void Terminate(std::chrono::milliseconds grace = std::chrono::seconds(5));

  // How a started server's start-up ended: `ready` held, the program ended first, or `timeout`
  // passed.
  enum class StartUp { kReady, kEnded, kTimedOut };
  StartUp WaitUntilReady(const std::function<bool()>& ready, std::chrono::milliseconds timeout);
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  int exitCode_ = -1;  // of a process already reaped
};

// The first of `paths` that is an executable file; empty when there is none.
std::string FindProgram(const std::vector<std::string>& paths);

// Starts a server on a port it chooses: `startOnce` up to three times, `stop` after each failure,
// since another process may take the port between its choosing and the server binding it. True
// when a start succeeded.
bool StartChoosingPortAgain(const std::function<bool()>& startOnce, const std::function<void()>& stop);

// Polls `condition` every 20 ms until it holds or `timeout` passes.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

}  // namespace velmora::testing
