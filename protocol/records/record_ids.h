#pragma once
// Values shared by the record types.

#include <cstdint>

namespace velmora::records {

// An identifier or plug-in id that is not set yet (-1).
inline constexpr uint32_t kNoId = 0xFFFFFFFF;

// The status of a check: its last run's result. The checks store 1, 2 and 4; 3 is a status a
// record may hold (the status words of checks and accounts are one table) but no check run gives.
enum CheckStatus : uint32_t {
  kCheckNoResult = 1,  // checking, or no result yet
  kCheckOk = 2,
  kCheckError = 3,
  kCheckFailed = 4,
};

}  // namespace velmora::records
