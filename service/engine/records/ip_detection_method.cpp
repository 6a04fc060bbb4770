/*
 * Reads the method's interval, in seconds, under the record's lock.
 */
#include "service/engine/records/ip_detection_method.h"

namespace velmora::engine {

int32_t IpDetectionMethod::GetInterval() const {
  return WithFields([](const Fields& fields) { return fields.interval; });
}

}  // namespace velmora::engine
