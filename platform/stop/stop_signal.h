#pragma once
// The process's stop signal: raised once when the service is asked to stop. Every long wait
// (a socket, a child process, a pause between tries) polls the signal's descriptor beside its
// own, so whatever is under way ends at once and the service stops within seconds.
//
// The signal is one eventfd for the whole process. A plug-in module linked into the service
// carries its own copy of this library, so the host hands each module its descriptor when the
// module is loaded (AdoptStopFd); afterwards the module's waits end with the host's.

#include <poll.h>

#include <chrono>

namespace velmora::stop {

// A descriptor that becomes readable (POLLIN) when the stop is raised and stays so.
int StopFd();
// Raises the signal; every wait that polls it ends. Raising twice is harmless.
void RaiseStop();
bool StopRaised();
// Waits until the stop is raised or `timeout` passed; true when the stop was raised.
bool WaitForStop(std::chrono::milliseconds timeout);

// What a wait on a descriptor ended with.
enum class WaitResult { Ready, TimedOut, Stopped, Failed };
// Waits up to `timeout` (negative: without limit) until `fd` shows one of `events`, the stop is
// raised or poll fails; a wait cut by a signal goes on. `revents` (when given) gets what the
// descriptor showed.
WaitResult WaitForFd(int fd, short events, std::chrono::milliseconds timeout, short* revents = nullptr);

// Uses `fd` (the host's StopFd) from now on. Called once by the module loader.
void AdoptStopFd(int fd);
// Lowers a raised signal again, for tests that raise it.
void LowerStopForTests();

}  // namespace velmora::stop
