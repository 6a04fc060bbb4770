// Another machine claiming the production address: only the standby takes the address away.
// While the standby is linked it tells this node over the link when it takes over (or ends the
// link), so a claim heard then comes from some other machine (one configured with the address by
// mistake, or an attacker): an address conflict, which the node reports and answers by announcing
// the address again (RFC 5227 section 2.4 (c), at most once a second). The one exception is the
// standby itself once it has been silent as long as it waits before it takes over without a word
// from this node: its link may be dead while this side has not found out yet, and its claim may
// be that take-over. Such a claim, and any claim while the link is down, is checked: the node
// asks who holds the address (ARP probes, sent while it keeps the address, which a holder
// answers) and gives the role up when another machine answers; when none does, the claim was a
// conflict as above. A claimer heard after a check's last probe, whom no probe asked yet, gets a
// check of its own. The node knows the standby's hardware address on the production network from
// the standby's answer for its link address, asked once a link is up. Everything runs under the
// engine lock.
#include <algorithm>

#include "plugins/common/event_table.h"
#include "plugins/common/net_interface/physical_address.h"
#include "platform/netif/ipv4_mask.h"
#include "protocol/wire/link_liveness.h"
#include "service/monitor/pair/pair_role.h"

namespace velmora::pair {

using namespace plugins;

namespace {

// A link counts as up while the standby was heard within its heartbeat period (a heartbeat may
// come a moment after its period).
constexpr int64_t kStandbyHeardWithinMs =
    std::chrono::duration_cast<std::chrono::milliseconds>(kHeartbeatPeriod).count() + 1000;
// The standby takes over without a word from this node once its release request went unanswered
// that long, or once the link was silent until its end; a standby heard more recently than the
// shorter of the two has not.
constexpr int64_t kStandbyTakesOverAfterSilenceMs = std::min(kPendingFailoverTimeout, wire::kLinkDeadAfter).count();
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

bool PairRole::StandbyMayHaveTakenOver(const netif::HardwareAddress& claimer, int64_t nowMs) const {
  return standbyHardware_ == claimer && nowMs - standbyHeardMs_ > kStandbyTakesOverAfterSilenceMs;
}

void PairRole::OnArpHeard(const netif::HeardArp& arp) {
  engine::ScopedLock lock(engine_.Lock());
  const uint32_t index = ClaimWatchInterface();
  if (index == 0) return;
  if (arp.sender != 0 && arp.sender == active_.Fields().standbyAddress) standbyHardware_ = arp.senderHardware;
  if (arp.sender != release_.address) return;
  netif::Interface own;
  if (!Interfaces().GetInterface(index, own) || own.hardwareAddress == Bytes(arp.senderHardware)) return;
  const int64_t now = ctx_.nowMs();
  const bool linked = StandbyLinked(now);
  if (linked && !StandbyMayHaveTakenOver(arp.senderHardware, now)) {
    ReportConflict(arp.senderHardware, now);
    DefendAddress(now);
    return;
  }
  // Only an answer to this node's probe shows that the claimer holds the address.
  const bool answer = arp.operation == netif::kArpReply && own.hardwareAddress == Bytes(arp.targetHardware);
  if (claimCheck_ && answer) {
    Log("The production address " + netif::AddressText(release_.address) + " is held by the physical address " +
        net_interface::MacText(Bytes(arp.senderHardware)) +
        (linked ? ", the standby's, which answered while its link is silent"
                : ", which answered while the standby is not linked"));
    LeaveProductionRole(LeaveCause::kVerifiedClaim);
    return;
  }
  if (!claimCheck_ || (claimCheck_->probesSent >= kCheckProbes && claimCheck_->asked != arp.senderHardware)) {
    StartClaimCheck(now, arp.senderHardware);
  } else {
    claimCheck_->claimer = arp.senderHardware;
  }
}

void PairRole::StartClaimCheck(int64_t nowMs, std::optional<netif::HardwareAddress> claimer) {
  claimCheck_ = ClaimCheck{nowMs, 0, claimer, std::nullopt};
  SendClaimProbe();
}

void PairRole::SendClaimProbe() {
  ++claimCheck_->probesSent;
  claimCheck_->asked = claimCheck_->claimer;
  if (!Interfaces().ProbeAddress(release_.index, release_.address) && claimCheck_->probesSent == 1) {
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
  if (linkUp_ && !standbyHardwareAsked_) {
    // The standby answers for its link address with its hardware address on this network.
    standbyHardwareAsked_ = true;
    const uint32_t standby = active_.Fields().standbyAddress;
    if (standby != 0) Interfaces().ProbeAddress(release_.index, standby);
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
        SendClaimProbe();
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
