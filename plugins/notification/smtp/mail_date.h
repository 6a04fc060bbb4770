#pragma once
// The date of a mail's Date header: English day and month names whatever the process locale,
// a two-digit hour and the zone as an offset from UTC, e.g. "Tue, 5 Mar 2024 09:07:05 +0530".

#include <ctime>
#include <functional>
#include <string>

namespace velmora::smtp {

// Gives the local date and time with tm_gmtoff set to the zone's offset from UTC in seconds.
using MailClock = std::function<std::tm()>;

// The local time now, read from the system clock and time zone.
std::tm LocalTimeNow();

// "ddd, d MMM yyyy HH:mm:ss" followed by a blank and the offset as a sign and four digits of
// hours and minutes ("+0000" for UTC).
std::string FormatMailDate(const std::tm& local);

}  // namespace velmora::smtp
