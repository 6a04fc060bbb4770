// The addresses this standby added to its own interface at take-overs, kept in a state file of
// the service's own beside Stdby.dat. A context that names an added address lives only as long as
// the process; the file lets a restarted standby give such an address back at the fail-back
// without a forced mode change. An entry is written before its address is added and dropped once
// the address is given back. Everything runs under the engine lock.
#include <algorithm>

#include "platform/persist/atomic_file.h"
#include "plugins/common/net_interface/net_interface.h"
#include "service/engine/settings/damaged_data_file.h"
#include "service/monitor/pair/pair_role.h"

namespace velmora::pair {

void PairRole::SaveTakenOverFile() {
  const std::string path = engine_.Context().settings.GetDataFolder() + kTakenOverFile;
  std::string error;
  if (!persist::WriteFileAtomic(path, WriteTakenOverAddresses(takenOverAddresses_), 0600, &error)) {
    Log(std::string("Failed to save ") + kTakenOverFile + ": " + error);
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

std::optional<ha::MonitoredServer> PairRole::ServerOfEntry(const TakenOverAddress& entry, uint32_t interfaceIndex) {
  auto server = standby_.FindServer(entry.server);
  if (!server || (server->procedure != ha::FAILOVER_ADD_IP && server->procedure != ha::FAILOVER_QUERY_IP) ||
      server->address != entry.address || server->mask != entry.mask || interfaceIndex == 0 ||
      entry.index != interfaceIndex) {
    return std::nullopt;
  }
  return server;
}

void PairRole::LoadTakenOverFile() {
  engine::ScopedLock lock(engine_.Lock());
  const std::string path = engine_.Context().settings.GetDataFolder() + kTakenOverFile;
  const auto bytes = ReadStateFile(kTakenOverFile);
  if (!bytes) return;
  takenOverAddresses_.clear();
  const auto stored = ReadTakenOverAddresses(*bytes, standby_.Fields().servers.size());
  if (!stored) {
    Log(engine::KeepDamagedDataFile(path, "it holds no list of taken-over addresses of the servers configured"));
    return;
  }
  std::string mac;
  net_interface::NetInterface standbyInterface(Interfaces());
  const uint32_t interfaceIndex =
      standby_.GetInterfaceMac(mac) && standbyInterface.SelectByMac(mac, false) ? standbyInterface.index() : 0;
  for (const auto& entry : *stored) {
    auto server = ServerOfEntry(entry, interfaceIndex);
    if (!server) {
      Log(std::string(kTakenOverFile) + ": the entry of \"" + entry.server +
          "\" is not a monitored server's address on the standby's interface: not adopted");
      continue;
    }
    net_interface::NetInterface nic(Interfaces());
    if (server->takeoverContext != 0 || !nic.AdoptAddress(entry.index, entry.address, entry.mask)) continue;
    if (!server->takenOver) {
      // Added by a take-over that was cut short before it was recorded: nobody counts on it.
      if (nic.DeleteAddedAddress()) {
        Log(entry.server + ": the address of a take-over cut short was deleted");
      } else {
        Log(entry.server + ": the address of a take-over cut short could not be deleted: " + nic.Failure());
      }
      continue;
    }
    server->takeoverContext = nic.context();
    standby_.UpdateServer(*server);
    takenOverAddresses_.push_back(entry);
  }
  if (takenOverAddresses_ != *stored) SaveTakenOverFile();
}

void PairRole::KeepTakenOverAddresses(const ha::StandbyFields& before) {
  engine::ScopedLock lock(engine_.Lock());
  const size_t entries = takenOverAddresses_.size();
  std::erase_if(takenOverAddresses_, [&](const TakenOverAddress& entry) {
    auto server = standby_.FindServer(entry.server);
    const auto was = std::find_if(before.servers.begin(), before.servers.end(),
                                  [&](const ha::MonitoredServer& s) { return s.NameIs(entry.server); });
    if (!server || !server->takenOver || server->address != entry.address || server->mask != entry.mask ||
        was == before.servers.end() || was->takeoverContext == 0) {
      return true;
    }
    server->takeoverContext = was->takeoverContext;
    standby_.UpdateServer(*server);
    return false;
  });
  if (takenOverAddresses_.size() != entries) SaveTakenOverFile();
}

}  // namespace velmora::pair
