#pragma once
// The nine item lists, their record types and data files.

#include <cstdint>
#include <string_view>

namespace velmora::records {

// The number of a list; for the six check lists it is also the number of the worker pool.
enum class ListType : uint32_t {
  kIcmp = 1,
  kHttp = 2,
  kFtp = 3,
  kPop3 = 4,
  kImap = 5,
  kSmtp = 6,
  kIpDetection = 7,
  kDdns = 8,
  kNotification = 9,
};

inline constexpr uint32_t kFirstListType = 1;
inline constexpr uint32_t kLastListType = 9;

// True for the lists 1 to 6, whose items are checks.
constexpr bool IsCheckList(ListType list) {
  return list >= ListType::kIcmp && list <= ListType::kSmtp;
}

// The file of the list in the service's data folder ("icmp.mon" ... "notif.dat"); empty for a
// number outside 1 to 9.
std::string_view ListFileName(ListType list);

}  // namespace velmora::records
