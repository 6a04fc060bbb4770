#pragma once
// A method of list 7 that finds the public address through an IP-source plug-in. Its plug-in id
// is also its identifier and its key in the IP cache.

#include <cstdint>

#include "protocol/records/ip_detection_method_fields.h"
#include "service/engine/records/plugin_item_record.h"

namespace velmora::engine {

class IpDetectionMethod : public MethodRecord<records::IpDetectionMethodFields> {
 public:
  explicit IpDetectionMethod(Fields fields = {}) : MethodRecord(std::move(fields)) {}

  // Seconds.
  int32_t GetInterval() const;
};

}  // namespace velmora::engine
