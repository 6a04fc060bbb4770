#pragma once
// How the two ends of the standby link find a peer that vanished without closing (power lost, a
// cable cut, its link down): the kernel probes an idle connection and ends it when the probes, or
// data sent, stay unanswered. The connection then fails as a dropped one does, with no change to
// the protocol. Both ends set this on every link connection.

#include <chrono>

namespace velmora::wire {

// Silence on the connection before the first probe.
inline constexpr std::chrono::seconds kLinkIdleBeforeProbe{1};
// Time between unanswered probes.
inline constexpr std::chrono::seconds kLinkProbeInterval{1};
// Unanswered probes after which the peer counts as gone.
inline constexpr int kLinkProbeCount = 3;
// A peer is found dead at the latest this long after its last sign of life; data it does not
// acknowledge for this long ends the connection too.
inline constexpr std::chrono::milliseconds kLinkDeadAfter = kLinkIdleBeforeProbe + kLinkProbeInterval * kLinkProbeCount;
static_assert(kLinkDeadAfter <= std::chrono::seconds(5), "a dead peer is found within 5 s");

// Sets keepalive (idle, interval, count) and the user time-out on a connected TCP socket; false
// when the system refused one of them.
bool WatchLinkLiveness(int handle);

}  // namespace velmora::wire
