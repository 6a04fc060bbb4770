/*
 * Small helpers: the mask of an address's prefix, the strerror text of a change's error, and which
 * operational states carry traffic.
 */
#include "platform/netif/netif.h"

#include <cstring>

#include "platform/netif/ipv4_mask.h"

namespace velmora::netif {

uint32_t Address::Mask() const { return PrefixToMask(prefixLength); }

std::string ChangeResult::Text() const { return error == 0 ? std::string() : std::strerror(error); }

bool IsOperational(OperStatus status) {
  return status == OperStatus::Connected || status == OperStatus::Operational;
}

}  // namespace velmora::netif
