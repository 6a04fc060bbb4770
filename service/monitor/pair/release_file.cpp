// The active's release action and the production address it holds, kept in Release.dat beside
// Activ.dat: written whenever they change (before an address is added), read at start-up, where
// an address still on the production interface becomes the node's own again, when the file
// names the production interface and an address that this system added there (an address the
// node may remove), never one of the interface's own. Everything runs under the engine lock.
#include <filesystem>

#include "platform/netif/ipv4_mask.h"
#include "platform/persist/atomic_file.h"
#include "plugins/common/net_interface/net_interface.h"
#include "service/engine/settings/damaged_data_file.h"
#include "service/monitor/pair/pair_role.h"

namespace velmora::pair {

void PairRole::SetRelease(const ReleaseState& state, uint32_t context) {
  engine::ScopedLock lock(engine_.Lock());
  active_.SetReleaseAction(state.action);
  active_.SetTakeoverContext(context);
  if (state == release_) return;
  release_ = state;
  SaveReleaseFile();
}

void PairRole::SaveReleaseFile() {
  std::string error;
  if (!persist::WriteFileAtomic(engine_.Context().settings.GetDataFolder() + kReleaseFile, WriteReleaseState(release_),
                                0600, &error)) {
    Log(std::string("Failed to save ") + kReleaseFile + ": " + error);
  }
}

void PairRole::LoadReleaseFile() {
  engine::ScopedLock lock(engine_.Lock());
  const std::string path = engine_.Context().settings.GetDataFolder() + kReleaseFile;
  const auto bytes = ReadStateFile(kReleaseFile);
  if (!bytes) return;
  auto state = ReadReleaseState(*bytes);
  if (!state) {
    Log(engine::KeepDamagedDataFile(path, "it is not the release action this service writes"));
    SetRelease({}, 0);
    return;
  }
  release_ = *state;  // what the file holds: written again only when it changes below
  // A file that names what this node may not touch is kept aside, and nothing it names is touched.
  const auto setAside = [&](const std::string& problem) {
    std::string error;
    const auto kept = persist::KeepDamagedFile(path, &error);
    Log(std::string(kReleaseFile) + " " + problem + ": not adopted" +
        (kept ? "; it was kept as " + std::filesystem::path(*kept).filename().string()
              : " and could not be kept aside: " + error));
    SetRelease({}, 0);
  };
  uint32_t context = 0;
  if (state->action == ha::FAILOVER_ADD_IP || state->action == ha::FAILOVER_QUERY_IP) {
    // Only the interface Activ.dat names may be released.
    std::string mac;
    net_interface::NetInterface nic(Interfaces());
    if (!active_.GetInterfaceMac(mac) || !nic.SelectByMac(mac, false) || nic.index() != state->index) {
      setAside("names another interface than the production interface");
      return;
    }
    // The extra address is never one the interface was configured with, whichever of its
    // addresses: deleting it would cut the machine off, or take a service's address away.
    if (state->action == ha::FAILOVER_ADD_IP && nic.HasOwnAddress(state->address)) {
      setAside("names " + netif::AddressText(state->address) +
               ", one of the production interface's own addresses, as the address this node added");
      return;
    }
    if (state->action == ha::FAILOVER_QUERY_IP) {
      context = state->index;
    } else if (state->held && nic.AdoptAddress(state->index, state->address, state->mask)) {
      context = nic.context();
    } else {
      state->held = false;  // gone with the machine's restart, or never added
    }
  }
  SetRelease(*state, context);
}

}  // namespace velmora::pair
