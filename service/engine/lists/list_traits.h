#pragma once
// What differs between the record types in how their lists treat them: the interval of the
// entry, the identifier the console addresses an item by, and whether the list gives the item's
// id to its record.

#include <cstdint>
#include <type_traits>

#include "service/engine/lists/item_entry.h"
#include "service/engine/records/ddns_account.h"
#include "service/engine/records/greeting_check.h"
#include "service/engine/records/http_check.h"
#include "service/engine/records/icmp_check.h"
#include "service/engine/records/ip_detection_method.h"
#include "service/engine/records/notification_method.h"

namespace velmora::engine {

// A check's interval is kept in minutes and compared in seconds.
inline constexpr double kSecondsPerMinute = 60.0;

template <typename Record>
inline constexpr bool kIsCheck = std::is_same_v<Record, IcmpCheck> ||
                                 std::is_same_v<Record, HttpCheck> ||
                                 std::is_same_v<Record, GreetingCheck>;

template <typename Record>
inline constexpr bool kIsMethod = std::is_same_v<Record, IpDetectionMethod> ||
                                  std::is_same_v<Record, NotificationMethod>;

template <typename Record>
inline constexpr bool kIsAccount = std::is_same_v<Record, DdnsAccount>;

// Seconds between scheduled runs: checks their minutes x 60, detection methods their seconds,
// accounts and notification methods never.
template <typename Record>
double EntryInterval(const Record& record) {
  if constexpr (kIsCheck<Record>) {
    return record.GetInterval() * kSecondsPerMinute;
  } else if constexpr (std::is_same_v<Record, IpDetectionMethod>) {
    return static_cast<double>(record.GetInterval());
  } else {
    return 0.0;
  }
}

// The list a record belongs to.
template <typename Record>
records::ListType ListOf(const Record& record) {
  if constexpr (kIsCheck<Record>) {
    return record.List();
  } else if constexpr (kIsAccount<Record>) {
    return records::ListType::kDdns;
  } else if constexpr (std::is_same_v<Record, IpDetectionMethod>) {
    return records::ListType::kIpDetection;
  } else {
    static_assert(std::is_same_v<Record, NotificationMethod>);
    return records::ListType::kNotification;
  }
}

// The identifier the console addresses an item by: the entry's id for checks and accounts, the
// plug-in id for methods.
template <typename Record>
uint32_t ConsoleIdentifier(const ItemEntry<Record>& entry) {
  if constexpr (kIsMethod<Record>) {
    return entry.record->GetProviderId();
  } else {
    return entry.id;
  }
}

// The same identifier as it stands in a record's fields (of a modify request).
template <typename Record>
uint32_t ConsoleIdentifier(const typename Record::Fields& fields) {
  if constexpr (kIsMethod<Record>) {
    return fields.pluginId;
  } else if constexpr (kIsAccount<Record>) {
    return fields.id;
  } else {
    return fields.check.id;
  }
}

}  // namespace velmora::engine
