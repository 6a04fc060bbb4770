#pragma once
// ShutdownSystem: shuts this machine down, as an active node does when its standby asks it to
// release the production address for good. It runs a configured command line: the service key's
// string value ShutdownCommand, or "systemctl poweroff" when there is none. The command starts
// without a shell and is waited for with a time limit.

#include <chrono>
#include <optional>
#include <string>

namespace velmora::pair {

inline constexpr const char* kShutdownCommandValue = "ShutdownCommand";
inline constexpr const char* kDefaultShutdownCommand = "systemctl poweroff";
inline constexpr std::chrono::milliseconds kShutdownWaitLimit{30000};

// The configured command line: the value, or the default when the key or the value is missing;
// nullopt when the value is there but cannot be read as a text (another type, a damaged
// registry), so that no command is guessed.
std::optional<std::string> ShutdownCommand();

// Whether the command started and exited with code 0 within `waitLimit`. A command still running
// at the limit counts as failed (it is left to finish and reaped later).
bool ShutdownSystem(std::chrono::milliseconds waitLimit = kShutdownWaitLimit);

}  // namespace velmora::pair
