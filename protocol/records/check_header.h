#pragma once
// The first seven fields that every check record's layout starts with.

#include <cstdint>

#include "protocol/records/failover_key.h"
#include "protocol/records/list_type.h"
#include "protocol/records/record_ids.h"

namespace velmora::records {

struct CheckHeader {
  uint32_t reserved = 2;             // carried unchanged
  uint32_t id = kNoId;               // given by the list
  int32_t interval = 1;              // minutes between scheduled runs
  uint32_t status = kCheckNoResult;  // a CheckStatus
  uint8_t failoverTrigger = 0;       // 1: a failure counts toward a fail-over
  uint8_t paused = 0;                // 1: neither scheduled nor run
  uint32_t failoverKey = 0;          // FailoverKeyFor(target, list)

  bool operator==(const CheckHeader&) const = default;
};

// The header's fields in layout order, on a FieldReader or a FieldWriter.
template <typename Header, typename Stream>
void CheckHeaderLayout(Header& header, Stream& stream) {
  stream.Field(header.reserved)
      .Field(header.id)
      .Field(header.interval)
      .Field(header.status)
      .Field(header.failoverTrigger)
      .Field(header.paused)
      .Field(header.failoverKey);
}

}  // namespace velmora::records
