/*
 * Turns on keepalive and the user time-out for one socket, one setsockopt call per option.
 */
#include "protocol/wire/link_liveness.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace velmora::wire {

namespace {

bool SetInt(int handle, int level, int option, int value) {
  return ::setsockopt(handle, level, option, &value, sizeof value) == 0;
}

}  // namespace

// Stops at the first refused option, leaving later ones unset; the time-out goes in as
// milliseconds, the keepalive times as seconds.
bool WatchLinkLiveness(int handle) {
  return SetInt(handle, SOL_SOCKET, SO_KEEPALIVE, 1) &&
         SetInt(handle, IPPROTO_TCP, TCP_KEEPIDLE, static_cast<int>(kLinkIdleBeforeProbe.count())) &&
         SetInt(handle, IPPROTO_TCP, TCP_KEEPINTVL, static_cast<int>(kLinkProbeInterval.count())) &&
         SetInt(handle, IPPROTO_TCP, TCP_KEEPCNT, kLinkProbeCount) &&
         SetInt(handle, IPPROTO_TCP, TCP_USER_TIMEOUT, static_cast<int>(kLinkDeadAfter.count()));
}

}  // namespace velmora::wire
