#pragma once
// Values shared by the record types.

#include <cstdint>

namespace velmora::records {

// An identifier or plug-in id that is not set yet (-1).
inline constexpr uint32_t kNoId = 0xFFFFFFFF;

// The status of a check: its last run's result.
inline constexpr uint32_t kCheckNoResult = 1;  // checking, or no result yet
inline constexpr uint32_t kCheckOk = 2;
inline constexpr uint32_t kCheckFailed = 4;

}  // namespace velmora::records
