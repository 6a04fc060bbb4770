#include "platform/netif/netif.h"

#include "platform/netif/ipv4_mask.h"

namespace velmora::netif {

uint32_t Address::Mask() const { return PrefixToMask(prefixLength); }

bool IsOperational(OperStatus status) {
  return status == OperStatus::Connected || status == OperStatus::Operational;
}

}  // namespace velmora::netif
