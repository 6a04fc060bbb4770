#pragma once
// Dates of the script language: a day count since 30 December 1899 with the time of day as the
// fraction (for days before that, the fraction still counts forward from midnight). Texts use
// the month/day/year order and the 12-hour clock of the C locale.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::script {

struct CivilTime {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

inline constexpr double kMinDate = -657434.0;         // 1 January 100
inline constexpr double kMaxDate = 2958465.99999;    // 31 December 9999, 23:59:59

// Day number (serial of midnight) of a calendar date; months and days out of range carry over.
double DaySerial(int year, int month, int day);
// The serial of a date and a time in seconds since midnight (which may be negative or above a day).
double MakeSerial(double daySerial, double seconds);
// The calendar date and time of a serial, rounded to the second.
CivilTime CivilFromSerial(double serial);
bool IsValidSerial(double serial);
// 1 for Sunday to 7 for Saturday.
int WeekdayOf(double serial);
int DaysInMonth(int year, int month);
// Two-digit years: 0 to 29 are 2000 to 2029, 30 to 99 are 1930 to 1999.
int ExpandYear(int year);

// Reads a date and/or time text ("1/31/2024", "2024-01-31", "31 January 2024", "10:30 PM",
// "1/31/2024 10:30:15"); nullopt for anything else.
std::optional<double> ParseDate(std::string_view text);

std::string FormatGeneralDate(double serial);  // date, time or both, as CStr shows them
std::string FormatShortDate(double serial);    // 1/31/2024
std::string FormatLongDate(double serial);     // Wednesday, January 31, 2024
std::string FormatLongTime(double serial);     // 3:04:05 PM
std::string FormatShortTime(double serial);    // 15:04

std::string MonthNameOf(int month, bool abbreviate);
std::string WeekdayNameOf(int weekday, bool abbreviate);  // 1 = Sunday

// The local date and time now, to the second.
double NowSerial();
// The local date and time of a moment, to the second.
double LocalSerial(std::time_t moment);
// Seconds since local midnight, with hundredths.
double SecondsSinceMidnight();

}  // namespace velmora::script
