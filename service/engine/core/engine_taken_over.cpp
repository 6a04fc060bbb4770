// The addresses this standby added to its own interface at take-overs, kept in a state file of
// the service's own beside Stdby.dat. A context that names an added address lives only as long as
// the process; the file lets a restarted standby give such an address back at the fail-back
// without a forced mode change. Everything runs under the engine lock.
#include <algorithm>

#include "platform/persist/atomic_file.h"
#include "plugins/common/net_interface/net_interface.h"
#include "service/engine/core/monitor_engine.h"

namespace velmora::engine {

void MonitorEngine::SaveTakenOverFile() {
  const std::string path = ctx_.settings.GetDataFolder() + monitor::kTakenOverFile;
  if (!persist::WriteFileAtomic(path, monitor::WriteTakenOverAddresses(takenOverAddresses_))) {
    ctx_.log.Write(std::string("Failed to save ") + monitor::kTakenOverFile);
  }
}

void MonitorEngine::RememberTakenOverAddress(const monitor::TakenOverAddress& entry) {
  ScopedLock lock(lock_);
  std::erase_if(takenOverAddresses_, [&](const monitor::TakenOverAddress& e) { return e.server == entry.server; });
  takenOverAddresses_.push_back(entry);
  SaveTakenOverFile();
}

void MonitorEngine::ForgetTakenOverAddress(const std::string& server) {
  ScopedLock lock(lock_);
  if (std::erase_if(takenOverAddresses_, [&](const monitor::TakenOverAddress& e) { return e.server == server; }) > 0) {
    SaveTakenOverFile();
  }
}

void MonitorEngine::LoadTakenOverFile() {
  ScopedLock lock(lock_);
  const auto bytes = persist::ReadFile(ctx_.settings.GetDataFolder() + monitor::kTakenOverFile);
  if (!bytes) return;
  const auto stored = monitor::ReadTakenOverAddresses(*bytes);
  takenOverAddresses_.clear();
  for (const auto& entry : stored) {
    auto server = standby_.FindServer(entry.server);
    net_interface::NetInterface nic(Interfaces());
    if (!server || !server->takenOver || server->takeoverContext != 0 ||
        !nic.AdoptAddress(entry.index, entry.address, entry.mask)) {
      continue;
    }
    server->takeoverContext = nic.context();
    standby_.UpdateServer(*server);
    takenOverAddresses_.push_back(entry);
  }
  if (takenOverAddresses_ != stored) SaveTakenOverFile();
}

}  // namespace velmora::engine
