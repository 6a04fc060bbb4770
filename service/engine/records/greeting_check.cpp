/*
 * Reads the check's port and timeout, each copied out of the stored fields under the record's
 * lock.
 */
#include "service/engine/records/greeting_check.h"

namespace velmora::engine {

uint16_t GreetingCheck::GetPort() const {
  return WithFields([](const Fields& fields) { return fields.port; });
}

uint32_t GreetingCheck::GetTimeout() const {
  return WithFields([](const Fields& fields) { return fields.timeout; });
}

}  // namespace velmora::engine
