// Telling the production network where the production address is. One function announces it
// (gratuitous ARP from this node's interface); its callers choose only when and how often:
//  - the standby's take-over (failover.cpp), at once and again 1, 3, 7 and 15 s later, so that a
//    network cut for a moment still learns where the address went;
//  - the relink of an active that the standby took over (AnnounceTakenOver), the same way;
//  - the active's re-add of the address at the standby's greeting and at the fail-back
//    (active_side.cpp), once;
//  - the active's defence against another machine's claim (active_claims.cpp), at most once a
//    second.
// Everything runs under the engine lock.
#include <algorithm>

#include "platform/netif/ipv4_mask.h"
#include "plugins/common/net_interface/net_interface.h"
#include "service/monitor/pair/pair_role.h"

namespace velmora::pair {

namespace {

// The repeats of an announcement: this many, the first after 1 s, then after pauses that double.
constexpr int kAnnouncementRepeats = 4;
constexpr int64_t kFirstRepeatAfterMs = 1000;

}  // namespace

void PairRole::AnnounceAddress(uint32_t index, uint32_t address) {
  if (!Interfaces().AnnounceAddress(index, address)) {
    Log("The production address " + netif::AddressText(address) + " could not be announced on its interface");
  }
}

void PairRole::AnnounceRepeatedly(const std::string& server, uint32_t index, uint32_t address) {
  AnnounceAddress(index, address);
  std::erase_if(announcing_, [&](const Announcing& a) { return a.server == server; });
  announcing_.push_back(
      {server, index, address, ctx_.nowMs() + kFirstRepeatAfterMs, kFirstRepeatAfterMs, kAnnouncementRepeats});
}

void PairRole::OnAnnouncementTimer() {
  engine::ScopedLock lock(engine_.Lock());
  const int64_t now = ctx_.nowMs();
  for (auto it = announcing_.begin(); it != announcing_.end();) {
    if (now < it->dueMs) {
      ++it;
      continue;
    }
    // A server given back meanwhile is no longer announced.
    const auto server = standby_.FindServer(it->server);
    const bool held = server && server->takenOver;
    if (held) AnnounceAddress(it->index, it->address);
    if (!held || --it->left == 0) {
      it = announcing_.erase(it);
      continue;
    }
    it->pauseMs *= 2;
    it->dueMs = now + it->pauseMs;
    ++it;
  }
}

void PairRole::AnnounceTakenOver(const std::string& name) {
  engine::ScopedLock lock(engine_.Lock());
  const auto server = standby_.FindServer(name);
  if (!server || !server->takenOver) return;
  if (server->procedure != ha::FAILOVER_ADD_IP && server->procedure != ha::FAILOVER_QUERY_IP) return;
  std::string mac;
  net_interface::NetInterface nic(Interfaces());
  if (standby_.GetInterfaceMac(mac) && nic.SelectByMac(mac, false)) AnnounceRepeatedly(name, nic.index(), server->address);
}

}  // namespace velmora::pair
