/*
 * Implements System on the running machine, handing each method straight to a platform call or the
 * standard library; no state is kept between calls. RunAndWait blocks until the started program
 * has ended.
 */
#include "tools/hollisk/local_system.h"

#include <chrono>
#include <thread>

#include "platform/service/local_service_manager.h"

namespace velmora::hollisk {

std::unique_ptr<service::ServiceManager> LocalSystem::OpenServiceManager(service::ControlStatus& why) {
  return service::LocalServiceManager::Open(why);
}

void LocalSystem::Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

uint64_t LocalSystem::TickCount() {
  // Counts from the steady clock's epoch, so only the difference between two readings carries
  // meaning.
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

registry::Status LocalSystem::ReadRegistryString(const std::string& keyPath, const std::string& valueName,
                                                 std::string& out) {
  registry::Key key;
  // A key that cannot be opened returns the open's status at once, leaving out as it was.
  if (registry::Status s = registry::Key::Open(registry::HiveId::LocalMachine, keyPath, key); !s.ok()) return s;
  return key.GetString(valueName, out);
}

process::StartResult LocalSystem::RunAndWait(const std::string& commandLine) {
  process::StartOptions options;
  options.wait = true;
  options.newProcessGroup = true;
  return process::StartCommandLine(commandLine, options);
}

}  // namespace velmora::hollisk
