// The addresses this standby added to its own interface at take-overs, kept in a state file of
// the service's own beside Stdby.dat. A context that names an added address lives only as long as
// the process; the file lets a restarted standby give such an address back at the fail-back
// without a forced mode change. Everything runs under the engine lock.
#include <algorithm>

#include "platform/persist/atomic_file.h"
#include "plugins/common/net_interface/net_interface.h"
#include "service/monitor/pair/pair_role.h"

namespace velmora::pair {

void PairRole::SaveTakenOverFile() {
  const std::string path = engine_.Context().settings.GetDataFolder() + kTakenOverFile;
  if (!persist::WriteFileAtomic(path, WriteTakenOverAddresses(takenOverAddresses_))) {
    Log(std::string("Failed to save ") + kTakenOverFile);
  }
}

void PairRole::RememberTakenOverAddress(const TakenOverAddress& entry) {
  engine::ScopedLock lock(engine_.Lock());
  std::erase_if(takenOverAddresses_, [&](const TakenOverAddress& e) { return e.server == entry.server; });
  takenOverAddresses_.push_back(entry);
  SaveTakenOverFile();
}

void PairRole::ForgetTakenOverAddress(const std::string& server) {
  engine::ScopedLock lock(engine_.Lock());
  if (std::erase_if(takenOverAddresses_, [&](const TakenOverAddress& e) { return e.server == server; }) > 0) {
    SaveTakenOverFile();
  }
}

void PairRole::LoadTakenOverFile() {
  engine::ScopedLock lock(engine_.Lock());
  const auto bytes = persist::ReadFile(engine_.Context().settings.GetDataFolder() + kTakenOverFile);
  if (!bytes) return;
  const auto stored = ReadTakenOverAddresses(*bytes);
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

}  // namespace velmora::pair
