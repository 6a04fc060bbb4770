/*
 * Reads the ping check's TTL and timeout, each copied out of the stored fields under the record's
 * lock.
 */
#include "service/engine/records/icmp_check.h"

namespace velmora::engine {

uint8_t IcmpCheck::GetTtl() const {
  return WithFields([](const Fields& fields) { return fields.ttl; });
}

uint8_t IcmpCheck::GetTimeout() const {
  return WithFields([](const Fields& fields) { return fields.timeout; });
}

}  // namespace velmora::engine
