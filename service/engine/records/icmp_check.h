/*
 * Declares the record of a ping check, bound to the ICMP list; the host is the check's target,
 * read through CopyTarget, and the TTL and timeout are single bytes.
 */
#pragma once
// A check of list 1 that pings a host.

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/records/icmp_check_fields.h"
#include "service/engine/records/check_record.h"

namespace velmora::engine {

class IcmpCheck : public CheckRecord<records::IcmpCheckFields> {
 public:
  explicit IcmpCheck(Fields fields = {}) : CheckRecord(records::ListType::kIcmp, std::move(fields)) {}

  uint8_t GetTtl() const;
  uint8_t GetTimeout() const;
  std::optional<std::string> CopyHost() const { return CopyTarget(); }
};

}  // namespace velmora::engine
