#include "plugins/notification/smtp/mail_date.h"

#include <locale.h>

#include <cstdio>
#include <cstdlib>

namespace velmora::smtp {

namespace {

// The C locale, for day and month names in English whatever the process has set.
locale_t CLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

std::string Format(const char* format, const std::tm& time) {
  char buffer[64];
  const size_t n = strftime_l(buffer, sizeof buffer, format, &time, CLocale());
  return std::string(buffer, n);
}

}  // namespace

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::string FormatMailDate(const std::tm& local) {
  const long offsetMinutes = local.tm_gmtoff / 60;
  const long magnitude = std::labs(offsetMinutes);
  char zone[16];
  std::snprintf(zone, sizeof zone, " %c%02ld%02ld", offsetMinutes < 0 ? '-' : '+', magnitude / 60 % 100,
                magnitude % 60);
  // The day of the month goes without a leading zero.
  return Format("%a, ", local) + std::to_string(local.tm_mday) + Format(" %b %Y %H:%M:%S", local) + zone;
}

}  // namespace velmora::smtp
