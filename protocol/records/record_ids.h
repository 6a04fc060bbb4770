#pragma once
// Values shared by the record types.

#include <cstdint>

namespace velmora::records {

// An identifier or plug-in id that is not set yet (-1).
inline constexpr uint32_t kNoId = 0xFFFFFFFF;

// The status of a check: its last run's result (the status words of checks and accounts are one
// table: 3 shows as "Error!").
enum CheckStatus : uint32_t {
  kCheckNoResult = 1,  // checking, or no result yet
  kCheckOk = 2,
  kCheckError = 3,     // the check could not be made several runs in a row (this machine's failure)
  kCheckFailed = 4,
};

}  // namespace velmora::records
