/*
 * Finds the shutdown command line in the service's registry key and runs it, waiting up to a limit
 * for its exit code. It falls back to kDefaultShutdownCommand only when the key or the value is
 * not found.
 */
#include "service/monitor/pair/shutdown_system.h"

#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "service/engine/settings/registry_values.h"

namespace velmora::pair {

std::optional<std::string> ShutdownCommand() {
  using registry::Status;
  registry::Key key;
  const Status opened = registry::Key::Open(registry::HiveId::LocalMachine, engine::kServiceRegistryKey, key);
  // Only NotFound falls back to the default; any other failure to open the key gives nullopt, so
  // no command is run.
  if (opened.code() == Status::Code::NotFound) return kDefaultShutdownCommand;
  if (!opened.ok()) return std::nullopt;
  std::string command;
  const Status read = key.GetString(kShutdownCommandValue, command);
  if (read.code() == Status::Code::NotFound) return kDefaultShutdownCommand;
  if (!read.ok()) return std::nullopt;
  return command;
}

bool ShutdownSystem(std::chrono::milliseconds waitLimit) {
  const auto command = ShutdownCommand();
  if (!command) return false;
  process::StartOptions options;
  options.wait = true;
  options.waitLimit = waitLimit;
  const process::StartResult result = process::StartCommandLine(*command, options);
  // False when the command did not start, was still running at waitLimit, or exited with a nonzero
  // code.
  return result.started && result.exited && result.exitCode == 0;
}

}  // namespace velmora::pair
