#pragma once
// What differs between the six kinds of service checks, as one table row per kind: the events a
// result raises, the log lines of a failure and of a probe that could not run, and the console
// message that carries the status.

#include <cstdint>
#include <string_view>

#include "protocol/records/list_type.h"

namespace velmora::checks {

struct CheckKind {
  records::ListType list;  // also the number of the kind's worker pool
  uint32_t eventGroup;     // the pool number plus 4
  uint16_t failed;
  uint16_t ok;
  uint16_t switchedToOk;
  uint16_t switchedToFailed;
  std::string_view logPrefix;     // followed by the target and the cause in the log line of a failure
  std::string_view notRunPrefix;  // the same for a probe that could not run
  uint16_t statusMessage;         // console message carrying {check id, status}
};

// The row of a check list (1 to 6); the ICMP row for any other list.
const CheckKind& KindOf(records::ListType list);

}  // namespace velmora::checks
