/*
 * Converts between date serials and calendar fields, reads date and time text, and formats serials
 * as text. A serial passes through SplitSerial, which separates whole days from rounded seconds,
 * and then through day arithmetic relative to 1970, with kEpochOffset moving between the two
 * origins. DaySerial and MakeSerial go the other way. ParseDate collects numbers, one time group
 * and words from the text, then decides the field order from how many numbers there are and how
 * many digits each has.
 */
#include "platform/script/dates.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/script/text.h"

namespace velmora::script {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Years are counted from March so that the leap day falls at the end of a year. January and
  // February therefore belong to the previous such year.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Reverses DaysFromCivil: it finds the 400-year era, the year within it and the March-based month,
// then moves January and February back into the following civil year.
void CivilFromDays(long long z, int& year, int& month, int& day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (month <= 2));
}

constexpr long long kEpochOffset = 25569;  // days from 1899-12-30 to 1970-01-01

constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
constexpr const char* kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Splits a serial into its day number and the seconds since that day's midnight, rounded.
void SplitSerial(double serial, long long& dayNumber, long long& seconds) {
  const double whole = std::trunc(serial);
  long long day = static_cast<long long>(whole);
  // The fraction is taken as an absolute value, because before the epoch it still counts forward
  // from midnight: -1.25 splits into day -1 and 21600 seconds.
  long long secs = std::llround(std::fabs(serial - whole) * kSecondsPerDay);
  // Rounding can reach a full day, as for 0.999999999. That carries into the next day away from
  // zero, so the seconds stay in 0 to 86399.
  if (secs >= 86400) {
    secs -= 86400;
    day += serial < 0 ? -1 : 1;
  }
  dayNumber = day;
  seconds = secs;
}

std::string TwelveHourTime(int hour, int minute, int second) {
  char buffer[32];
  const int h12 = hour % 12 == 0 ? 12 : hour % 12;
  std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d %s", h12, minute, second, hour < 12 ? "AM" : "PM");
  return buffer;
}

std::optional<int> MonthFromName(std::string_view word) {
  for (int m = 0; m < 12; ++m) {
    const std::string name = Lower(kMonths[m]);
    // A word matches a full lower-case month name or its first three letters. "jan" and "january"
    // both give 1, while "janu" gives nothing.
    if (word == name || (word.size() == 3 && name.compare(0, 3, word) == 0)) return m + 1;
  }
  return std::nullopt;
}

bool IsWeekdayName(std::string_view word) {
  for (const char* name : kWeekdays) {
    const std::string lower = Lower(name);
    if (word == lower || (word.size() == 3 && lower.compare(0, 3, word) == 0)) return true;
  }
  return false;
}

}  // namespace

double DaySerial(int year, int month, int day) {
  // Months carry into years, days carry over month ends (DateSerial(2024, 13, 0) = 2024-12-31).
  long long y = year;
  long long m = month - 1;
  // The month is made zero-based and floor-divided by 12, so month 13 is January of the next year
  // and month 0 is December of the previous year. The day is then added to that month's first day,
  // so day 0 is the day before it.
  y += m >= 0 ? m / 12 : -((11 - m) / 12);
  m = ((m % 12) + 12) % 12;
  return static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(m + 1), 1) + kEpochOffset + day - 1);
}

double MakeSerial(double daySerial, double seconds) {
  // Before the epoch the fraction still counts forward from the day's midnight, so a negative
  // serial is the day minus the fraction.
  const double total = daySerial + seconds / kSecondsPerDay;
  // Day -1 with 6 hours gives total -0.75 and floor -1, so the result is -1 - 0.25 = -1.25.
  // SplitSerial reads that back as day -1 at 06:00.
  if (total >= 0) return total;
  const double day = std::floor(total);
  return day - (total - day);
}

CivilTime CivilFromSerial(double serial) {
  long long dayNumber = 0;
  long long seconds = 0;
  SplitSerial(serial, dayNumber, seconds);
  CivilTime t;
  CivilFromDays(dayNumber - kEpochOffset, t.year, t.month, t.day);
  t.hour = static_cast<int>(seconds / 3600);
  t.minute = static_cast<int>(seconds / 60 % 60);
  t.second = static_cast<int>(seconds % 60);
  return t;
}

bool IsValidSerial(double serial) { return std::isfinite(serial) && serial >= kMinDate && serial <= kMaxDate; }

int WeekdayOf(double serial) {
  long long dayNumber = 0;
  long long seconds = 0;
  SplitSerial(serial, dayNumber, seconds);
  // The double modulo keeps negative day numbers in 0 to 6. Adding 6 then maps r = 0 to 7 and r =
  // 1 to 1, Sunday.
  const long long r = ((dayNumber % 7) + 7) % 7;  // 0 = Saturday
  return static_cast<int>((r + 6) % 7) + 1;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // February has 29 days in years divisible by 4 but not by 100, and in years divisible by 400. So
  // 2000 is a leap year and 1900 is not.
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[(month - 1) % 12];
}

int ExpandYear(int year) {
  if (year >= 0 && year < 30) return year + 2000;
  if (year >= 30 && year < 100) return year + 1900;
  return year;
}

std::optional<double> ParseDate(std::string_view text) {
  const std::string s = Lower(text);
  struct Number {
    int value;
    size_t digits;
  };
  std::vector<Number> numbers;
  std::optional<int> monthWord;
  int timeParts[3] = {0, 0, 0};
  int timeCount = 0;
  int meridiem = 0;  // 1 AM, 2 PM
  size_t i = 0;
  // The value stops growing after nine digits so the int cannot overflow. Every digit is still
  // counted, and the callers refuse runs that are too long by that count.
  auto readNumber = [&](int& value) {
    size_t digits = 0;
    value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      if (digits < 9) value = value * 10 + (s[i] - '0');
      ++digits;
      ++i;
    }
    return digits;
  };
  while (i < s.size()) {
    const char c = s[i];
    if (c == ' ' || c == '\t' || c == ',' || c == '/' || c == '-' || c == '.') {
      ++i;
    } else if (c >= '0' && c <= '9') {
      int value = 0;
      const size_t digits = readNumber(value);
      if (digits > 4) return std::nullopt;
      if (i < s.size() && s[i] == ':') {
        if (timeCount) return std::nullopt;
        timeParts[timeCount++] = value;
        // After the hour, up to two more parts of at most two digits each may follow their colons.
        // A colon with no digit after it fails, and so does a second time group.
        while (i < s.size() && s[i] == ':' && timeCount < 3) {
          ++i;
          if (i >= s.size() || s[i] < '0' || s[i] > '9') return std::nullopt;
          if (readNumber(timeParts[timeCount++]) > 2) return std::nullopt;
        }
      } else {
        numbers.push_back({value, digits});
      }
    } else if (c >= 'a' && c <= 'z') {
      const size_t start = i;
      while (i < s.size() && s[i] >= 'a' && s[i] <= 'z') ++i;
      const std::string_view word(s.data() + start, i - start);
      if (word == "am" || word == "a") meridiem = 1;
      else if (word == "pm" || word == "p") meridiem = 2;
      else if (word == "t" && timeCount == 0) continue;
      else if (auto m = MonthFromName(word); m && !monthWord) monthWord = m;
      else if (!IsWeekdayName(word)) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (meridiem && timeCount == 0) {
    // "3 PM": the last number is the hour.
    if (numbers.empty()) return std::nullopt;
    timeParts[0] = numbers.back().value;
    timeCount = 1;
    numbers.pop_back();
  }
  if (numbers.empty() && !monthWord && timeCount == 0) return std::nullopt;

  double day = 0;
  if (!numbers.empty() || monthWord) {
    // A date without a year takes the current local year.
    const CivilTime today = CivilFromSerial(NowSerial());
    int y = today.year, m = 0, d = 0;
    if (monthWord) {
      m = *monthWord;
      if (numbers.size() == 2) {
        // With a month name, a first number of more than two digits is the year. "2024 January 31"
        // and "31 January 2024" both give day 31 of 2024.
        const bool yearFirst = numbers[0].digits > 2;
        d = numbers[yearFirst ? 1 : 0].value;
        y = numbers[yearFirst ? 0 : 1].value;
      } else if (numbers.size() == 1) {
        d = numbers[0].value;
      } else {
        return std::nullopt;
      }
    } else if (numbers.size() == 3) {
      // Three numbers read as year/month/day when the first has more than two digits
      // ("2024-01-31"), otherwise as month/day/year ("1/31/2024").
      if (numbers[0].digits > 2) {
        y = numbers[0].value, m = numbers[1].value, d = numbers[2].value;
      } else {
        m = numbers[0].value, d = numbers[1].value, y = numbers[2].value;
      }
    } else if (numbers.size() == 2) {
      // Two numbers are month and year with day 1 when the second has more than two digits
      // ("1/2024"). Otherwise they are month and day of the current year ("1/31").
      if (numbers[1].digits > 2) {
        m = numbers[0].value, d = 1, y = numbers[1].value;
      } else {
        m = numbers[0].value, d = numbers[1].value;
      }
    } else {
      return std::nullopt;
    }
    y = ExpandYear(y);
    // Two-digit years are expanded before the checks, so "1/31/24" is 2024. A day past the month's
    // end, such as 2/30/2024, fails here instead of carrying over as it would in DaySerial.
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return std::nullopt;
    day = DaySerial(y, m, d);
  }
  int h = timeParts[0];
  const int mi = timeParts[1], se = timeParts[2];
  if (meridiem) {
    // With AM or PM the hour must be 1 to 12. 12 AM becomes 0, 12 PM stays 12, and 1 PM becomes
    // 13.
    if (h < 1 || h > 12) return std::nullopt;
    h = h % 12 + (meridiem == 2 ? 12 : 0);
  }
  if (h > 23 || mi > 59 || se > 59) return std::nullopt;
  // Text with only a time leaves the day at 0, so "10:30 PM" gives the fraction 0.9375 alone.
  return MakeSerial(day, h * 3600.0 + mi * 60.0 + se);
}

std::string FormatShortDate(double serial) {
  const CivilTime t = CivilFromSerial(serial);
  return std::to_string(t.month) + "/" + std::to_string(t.day) + "/" + std::to_string(t.year);
}

std::string FormatLongDate(double serial) {
  const CivilTime t = CivilFromSerial(serial);
  return WeekdayNameOf(WeekdayOf(serial), false) + ", " + MonthNameOf(t.month, false) + " " + std::to_string(t.day) +
         ", " + std::to_string(t.year);
}

std::string FormatLongTime(double serial) {
  const CivilTime t = CivilFromSerial(serial);
  return TwelveHourTime(t.hour, t.minute, t.second);
}

std::string FormatShortTime(double serial) {
  const CivilTime t = CivilFromSerial(serial);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d", t.hour, t.minute);
  return buffer;
}

std::string FormatGeneralDate(double serial) {
  long long dayNumber = 0;
  long long seconds = 0;
  SplitSerial(serial, dayNumber, seconds);
  // A serial whose day is 0 shows only its time, and one at midnight only its date. 0.5 shows as
  // "12:00:00 PM".
  if (dayNumber == 0) return FormatLongTime(serial);
  if (seconds == 0) return FormatShortDate(serial);
  return FormatShortDate(serial) + " " + FormatLongTime(serial);
}

std::string MonthNameOf(int month, bool abbreviate) {
  const std::string name = kMonths[(month - 1) % 12];
  return abbreviate ? name.substr(0, 3) : name;
}

std::string WeekdayNameOf(int weekday, bool abbreviate) {
  const std::string name = kWeekdays[(weekday - 1) % 7];
  return abbreviate ? name.substr(0, 3) : name;
}

double NowSerial() { return LocalSerial(std::time(nullptr)); }

double LocalSerial(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  return MakeSerial(DaySerial(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                    local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec);
}

double SecondsSinceMidnight() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  // Milliseconds are truncated to hundredths: 987 ms gives 98, so 0.98 is added to the whole
  // seconds.
  const double hundredths = static_cast<double>((sinceEpoch % 1000) / 10) / 100.0;
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + hundredths;
}

}  // namespace velmora::script
