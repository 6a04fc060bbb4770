#pragma once
// The connected service's version values, kept from the answers after every login until the
// version dialog shows them: the packed service version and the service machine's 148-byte
// operating-system record. They are forgotten when the connection ends, so that the dialog never
// shows one service's values for another.

#include <array>
#include <cstdint>

#include "console/sheet/page_receiver.h"
#include "platform/osversion/os_version.h"

namespace velmora::tessaly {

// Packed: bits 0-7 major, 8-15 minor, 16-31 build.
inline constexpr uint32_t kConsoleVersion = 0x10304;  // 4.3 build 1

class ServiceVersionInfo final : public PageReceiver {
 public:
  void OnAnswer(PageMessage message, const wire::ProtocolMessage& answer) override;
  void OnServiceDisconnected() override;

  uint32_t ServiceVersion() const { return serviceVersion_; }
  const std::array<uint8_t, osversion::kOsVersionRecordSize>& OsRecord() const { return osRecord_; }

 private:
  uint32_t serviceVersion_ = 0;
  std::array<uint8_t, osversion::kOsVersionRecordSize> osRecord_{};
};

}  // namespace velmora::tessaly
