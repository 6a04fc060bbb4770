// Another machine claiming the production address: only the standby takes the address away.
// While the standby is linked it tells this node over the link when it takes over (or ends the
// link), so a claim heard then comes from some other machine (one configured with the address by
// mistake, or an attacker): an address conflict, which the node reports and answers by announcing
// the address again (RFC 5227 section 2.4 (c), at most once a second). While the link is down the
// standby may have taken over: the node asks who holds the address (ARP probes, sent while it
// keeps the address, which a holder answers) and gives the role up when another machine answers;
// when none does, the claim was a conflict as above. Everything runs under the engine lock.
#include "plugins/common/event_table.h"
#include "plugins/common/net_interface/physical_address.h"
#include "platform/netif/ipv4_mask.h"
#include "service/monitor/pair/pair_role.h"

namespace velmora::pair {

using namespace plugins;

namespace {

// A link counts as up while the standby was heard within its heartbeat period (a heartbeat may
// come a moment after its period).
constexpr int64_t kStandbyHeardWithinMs =
    std::chrono::duration_cast<std::chrono::milliseconds>(kHeartbeatPeriod).count() + 1000;
// The address is announced again at most this often.
constexpr int64_t kDefenceIntervalMs = 1000;
// A conflict is logged and raised at most this often.
constexpr int64_t kConflictReportIntervalMs = 60'000;
// A check sends this many probes this far apart and waits for answers until it is this old.
constexpr int kCheckProbes = 3;
constexpr int64_t kCheckProbeIntervalMs = 500;
constexpr int64_t kCheckLengthMs = 1500;

std::vector<uint8_t> Bytes(const netif::HardwareAddress& hardware) { return {hardware.begin(), hardware.end()}; }

}  // namespace

uint32_t PairRole::ClaimWatchInterface() {
  engine::ScopedLock lock(engine_.Lock());
  return HoldsProduction() ? release_.index : 0;
}

bool PairRole::StandbyLinked(int64_t nowMs) const {
  return linkUp_ && nowMs - standbyHeardMs_ <= kStandbyHeardWithinMs;
}

void PairRole::OnArpHeard(const netif::HeardArp& arp) {
  engine::ScopedLock lock(engine_.Lock());
  const uint32_t index = ClaimWatchInterface();
  if (index == 0 || arp.sender != release_.address) return;
  netif::Interface own;
  if (!Interfaces().GetInterface(index, own) || own.hardwareAddress == Bytes(arp.senderHardware)) return;
  const int64_t now = ctx_.nowMs();
  if (StandbyLinked(now)) {
    ReportConflict(arp.senderHardware, now);
    DefendAddress(now);
    return;
  }
  // Only an answer to this node's probe shows that the claimer holds the address.
  const bool answer = arp.operation == netif::kArpReply && own.hardwareAddress == Bytes(arp.targetHardware);
  if (claimCheck_ && answer) {
    Log("The production address " + netif::AddressText(release_.address) + " is held by the physical address " +
        net_interface::MacText(Bytes(arp.senderHardware)) + ", which answered while the standby is not linked");
    LeaveProductionRole(LeaveCause::kVerifiedClaim);
    return;
  }
  if (!claimCheck_) StartClaimCheck(now);
  claimCheck_->claimer = arp.senderHardware;
}

void PairRole::StartClaimCheck(int64_t nowMs) {
  claimCheck_ = ClaimCheck{nowMs, 1, std::nullopt};
  if (!Interfaces().ProbeAddress(release_.index, release_.address)) {
    Log("The production address could not be asked for on its interface");
  }
}

std::optional<std::chrono::milliseconds> PairRole::OnClaimTimer() {
  engine::ScopedLock lock(engine_.Lock());
  if (ClaimWatchInterface() == 0) {
    claimCheck_.reset();
    defenceDue_ = false;
    return std::nullopt;
  }
  const int64_t now = ctx_.nowMs();
  std::optional<int64_t> next;
  const auto due = [&](int64_t at) { next = next ? std::min(*next, at) : at; };
  if (claimCheck_) {
    const int64_t age = now - claimCheck_->sinceMs;
    if (age >= kCheckLengthMs) {
      // Nobody answered: the claimer does not hold the address, or it was the link's end alone.
      const auto claimer = claimCheck_->claimer;
      claimCheck_.reset();
      if (claimer) {
        ReportConflict(*claimer, now);
        DefendAddress(now);
      }
    } else {
      if (claimCheck_->probesSent < kCheckProbes && age >= claimCheck_->probesSent * kCheckProbeIntervalMs) {
        Interfaces().ProbeAddress(release_.index, release_.address);
        ++claimCheck_->probesSent;
      }
      due(claimCheck_->sinceMs + (claimCheck_->probesSent < kCheckProbes
                                      ? claimCheck_->probesSent * kCheckProbeIntervalMs
                                      : kCheckLengthMs));
    }
  }
  if (defenceDue_) {
    DefendAddress(now);
    if (defenceDue_) due(*lastDefenceMs_ + kDefenceIntervalMs);
  }
  if (!next) return std::nullopt;
  return std::chrono::milliseconds(std::max<int64_t>(0, *next - now));
}

void PairRole::DefendAddress(int64_t nowMs) {
  if (lastDefenceMs_ && nowMs - *lastDefenceMs_ < kDefenceIntervalMs) {
    defenceDue_ = true;
    return;
  }
  lastDefenceMs_ = nowMs;
  defenceDue_ = false;
  AnnounceAddress(release_.index, release_.address);
}

void PairRole::ReportConflict(const netif::HardwareAddress& claimer, int64_t nowMs) {
  if (lastConflictReportMs_ && nowMs - *lastConflictReportMs_ < kConflictReportIntervalMs) return;
  lastConflictReportMs_ = nowMs;
  const std::string address = netif::AddressText(release_.address);
  const std::string mac = net_interface::MacText(Bytes(claimer));
  Log("Address conflict: the production address " + address + " is announced by the physical address " + mac +
      "; this node keeps the address and announces it again");
  // The event table has no row of its own for a conflict; its comment says why this one.
  engine_.RaiseEvent(EVG_FAILOVER, EVT_FAILOVER_COMMAND_FAILED, engine::NotifyDetail{address, mac});
}

}  // namespace velmora::pair
