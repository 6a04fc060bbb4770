#pragma once
// The ranges of the numbers the system can use, stated once for the console's fields (which
// refuse a typed number outside them) and the service (which refuses a change outside them).

#include <cstdint>

#include "plugins/common/plugin_ids.h"

namespace velmora::plugins {

struct ValueRange {
  int64_t least;
  int64_t most;

  constexpr bool Holds(int64_t value) const { return value >= least && value <= most; }
};

inline constexpr int64_t kMostI32 = INT32_MAX;

// A TCP port a server listens on or a client connects to.
inline constexpr ValueRange kPortRange{1, 65535};
// The seconds between two runs of an IP detection method: every detection view states this
// minimum, and the service runs no method more often.
inline constexpr int32_t kLeastDetectionInterval = 60;
inline constexpr ValueRange kDetectionIntervalRange{kLeastDetectionInterval, kMostI32};
// The web-page source asks an outside provider's what-is-my-IP page: its view states a longer
// minimum, which the console and the service hold it to.
inline constexpr int32_t kLeastWebPageDetectionInterval = 600;

// The least interval of the detection method of a source (its plug-in id).
constexpr int32_t LeastDetectionInterval(int32_t sourceId) {
  return sourceId == kSourceRemote ? kLeastWebPageDetectionInterval : kLeastDetectionInterval;
}
constexpr ValueRange DetectionIntervalRange(int32_t sourceId) {
  return ValueRange{LeastDetectionInterval(sourceId), kMostI32};
}
// The log size limit in bytes: the log is emptied when it grows past it, so a limit below a
// few lines would empty it at every trim.
inline constexpr ValueRange kLogLimitRange{1024, kMostI32};
// Intervals in days whose 0 switches their task off, and the retry count whose 0 means no retry.
inline constexpr ValueRange kDaysOrNeverRange{0, kMostI32};
inline constexpr ValueRange kRetryLimitRange{0, kMostI32};
// A DNS record's time to live in seconds (RFC 2181: 0 to 2^31 - 1).
inline constexpr ValueRange kTtlSecondsRange{0, kMostI32};
// A position counted from 1, or a count of failures that must be at least one.
inline constexpr ValueRange kFromOneRange{1, kMostI32};

}  // namespace velmora::plugins
