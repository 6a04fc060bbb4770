/*
 * Keeps the service's version values from routed answers until the connection ends. An answer with
 * no data leaves the kept values unchanged.
 */
#include "console/sheet/service_version_info.h"

#include <algorithm>

namespace velmora::tessaly {

void ServiceVersionInfo::OnAnswer(PageMessage message, const wire::ProtocolMessage& answer) {
  const auto data = answer.Data();
  if (data.empty()) return;
  if (message == PageMessage::kServiceVersion) {
    uint8_t bytes[4] = {};
    std::copy_n(data.begin(), std::min<size_t>(data.size(), 4), bytes);
    // Little-endian, and missing bytes count as zero: an answer of {4, 3} gives 0x0304.
    serviceVersion_ = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                      static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  } else if (message == PageMessage::kServiceOsInfo) {
    // Bytes beyond a short answer keep their earlier values.
    std::copy_n(data.begin(), std::min(data.size(), osRecord_.size()), osRecord_.begin());
  }
}

void ServiceVersionInfo::OnServiceDisconnected() {
  serviceVersion_ = 0;
  osRecord_ = {};
}

}  // namespace velmora::tessaly
