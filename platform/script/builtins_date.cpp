// Date and time functions.
#include <cmath>

#include "platform/script/builtins.h"
#include "platform/script/conversions.h"
#include "platform/script/dates.h"
#include "platform/script/errors.h"
#include "platform/script/text.h"

namespace velmora::script {

namespace {

// A date split into its day number and seconds since midnight.
struct DayAndTime {
  CivilTime civil;
  // Whole-day serial of the date part.
  long long day = 0;
  // Seconds since midnight, built from the civil hour, minute and second.
  long long seconds = 0;
};

DayAndTime Split(double serial) {
  DayAndTime t;
  t.civil = CivilFromSerial(serial);
  // Rebuilt from the civil fields so that the day carries no time fraction.
  t.day = static_cast<long long>(DaySerial(t.civil.year, t.civil.month, t.civil.day));
  // For 13:05:09 this gives 13*3600 + 5*60 + 9 = 47109.
  t.seconds = t.civil.hour * 3600LL + t.civil.minute * 60LL + t.civil.second;
  return t;
}

Value CheckedDate(double serial) {
  // Raises kInvalidCall for any serial that IsValidSerial rejects, instead of returning it.
  if (!IsValidSerial(serial)) Raise(error::kInvalidCall);
  return Value::Date(serial);
}

// The first-day-of-week argument: 0 (the system's, Sunday) to 7.
int FirstDay(const std::vector<Value>& a, size_t i) {
  if (!HasArg(a, i)) return 1;
  const int32_t first = ToLong(a[i]);
  if (first < 0 || first > 7) Raise(error::kInvalidCall);
  // An absent argument and 0 both mean 1.
  return first == 0 ? 1 : first;
}

// Rotates the weekday so that `first` counts as 1. With WeekdayOf giving 4 and first 2, the result
// is (4 - 2 + 7) % 7 + 1 = 3; the +7 keeps the left operand non-negative before the modulo.
int WeekdayFrom(double serial, int first) { return (WeekdayOf(serial) - first + 7) % 7 + 1; }

Value Now(Interpreter&, std::vector<Value>&) { return Value::Date(NowSerial()); }
// Truncation drops the time of day, leaving midnight of the current day.
Value Today(Interpreter&, std::vector<Value>&) { return Value::Date(std::trunc(NowSerial())); }
Value TimeNow(Interpreter&, std::vector<Value>&) {
  const double now = NowSerial();
  // Only the fraction remains, so the date part is day 0.
  return Value::Date(now - std::trunc(now));
}
Value Timer(Interpreter&, std::vector<Value>&) { return Value::Single(static_cast<float>(SecondsSinceMidnight())); }

// One body serves Year through Second: Field picks the CivilTime member, and a Null argument gives
// Null.
template <int CivilTime::*Field>
Value DateField(Interpreter&, std::vector<Value>& a) {
  if (a[0].IsNull()) return Value::Null();
  return Value::Integer(static_cast<int16_t>(CivilFromSerial(ToDate(a[0])).*Field));
}

Value Weekday(Interpreter&, std::vector<Value>& a) {
  if (a[0].IsNull()) return Value::Null();
  // The optional second argument picks the first day of the week.
  return Value::Integer(static_cast<int16_t>(WeekdayFrom(ToDate(a[0]), FirstDay(a, 1))));
}

Value WeekdayName(Interpreter&, std::vector<Value>& a) {
  const int32_t n = ToLong(a[0]);
  if (n < 1 || n > 7) Raise(error::kInvalidCall);
  const bool abbreviate = HasArg(a, 1) && ToBool(a[1]);
  const int first = FirstDay(a, 2);
  // n counts from `first`. With first 2, n 1 gives day 2; with first 7, n 7 gives (6 + 6) % 7 + 1
  // = 6.
  return Value::Str(WeekdayNameOf((n - 1 + first - 1) % 7 + 1, abbreviate));
}

Value MonthName(Interpreter&, std::vector<Value>& a) {
  const int32_t n = ToLong(a[0]);
  if (n < 1 || n > 12) Raise(error::kInvalidCall);
  return Value::Str(MonthNameOf(n, HasArg(a, 1) && ToBool(a[1])));
}

Value DateSerialOf(Interpreter&, std::vector<Value>& a) {
  // Null in any part raises kInvalidUseOfNull instead of returning Null.
  if (AnyNull(a, {0, 1, 2})) Raise(error::kInvalidUseOfNull);
  // ExpandYear adjusts the year before DaySerial. Month and day go to DaySerial as given, and
  // CheckedDate rejects a result outside the valid range.
  const int year = ExpandYear(ToInteger(a[0]));
  return CheckedDate(DaySerial(year, ToInteger(a[1]), ToInteger(a[2])));
}

Value TimeSerialOf(Interpreter&, std::vector<Value>& a) {
  if (AnyNull(a, {0, 1, 2})) Raise(error::kInvalidUseOfNull);
  // Hours, minutes and seconds are summed into one count on day 0, so 25, 0, 0 gives 90000
  // seconds.
  const double seconds = ToInteger(a[0]) * 3600.0 + ToInteger(a[1]) * 60.0 + ToInteger(a[2]);
  return CheckedDate(MakeSerial(0, seconds));
}

Value DateValue(Interpreter&, std::vector<Value>& a) {
  if (a[0].IsNull()) return Value::Null();
  const DayAndTime t = Split(ToDate(a[0]));
  // Keeps only the day and drops the time of day.
  return Value::Date(static_cast<double>(t.day));
}

Value TimeValue(Interpreter&, std::vector<Value>& a) {
  if (a[0].IsNull()) return Value::Null();
  const DayAndTime t = Split(ToDate(a[0]));
  // Keeps only the seconds and places them on day 0.
  return Value::Date(MakeSerial(0, static_cast<double>(t.seconds)));
}

// Months are counted from year 0, so the carry into the year is a floor division. Adding 1 month
// to 31 January 2023 gives total = 2023*12 + 0 + 1 = 24277, so the year is 2023 and the month is
// 2. The day is then clamped to that February's 28 days. Years outside 100 to 9999 raise
// kInvalidCall.
double AddMonths(const DayAndTime& t, double months) {
  const double total = t.civil.year * 12.0 + (t.civil.month - 1) + months;
  const double year = std::floor(total / 12);
  if (year < 100 || year > 9999) Raise(error::kInvalidCall);
  const int y = static_cast<int>(year);
  const int m = static_cast<int>(total - year * 12) + 1;
  const int d = std::min(t.civil.day, DaysInMonth(y, m));
  // The time of day is carried over unchanged.
  return MakeSerial(DaySerial(y, m, d), static_cast<double>(t.seconds));
}

Value DateAdd(Interpreter&, std::vector<Value>& a) {
  const std::string interval = Lower(ToText(a[0]));
  // Any fraction of n is dropped. The interval and n are converted before the Null check, so a
  // conversion failure still raises when the date is Null.
  const double n = std::trunc(ToDouble(a[1]));
  if (a[2].IsNull()) return Value::Null();
  const DayAndTime t = Split(ToDate(a[2]));
  // Counts beyond one billion raise before any arithmetic is done.
  if (std::fabs(n) > 1e9) Raise(error::kInvalidCall);
  const auto days = static_cast<double>(t.day);
  const auto seconds = static_cast<double>(t.seconds);
  if (interval == "yyyy") return CheckedDate(AddMonths(t, n * 12));
  if (interval == "q") return CheckedDate(AddMonths(t, n * 3));
  if (interval == "m") return CheckedDate(AddMonths(t, n));
  // Day of year, day and weekday all add plain days.
  if (interval == "y" || interval == "d" || interval == "w") return CheckedDate(MakeSerial(days + n, seconds));
  if (interval == "ww") return CheckedDate(MakeSerial(days + 7 * n, seconds));
  // Hours, minutes and seconds are added to the seconds and passed to MakeSerial together with the
  // day.
  if (interval == "h") return CheckedDate(MakeSerial(days, seconds + 3600 * n));
  if (interval == "n") return CheckedDate(MakeSerial(days, seconds + 60 * n));
  if (interval == "s") return CheckedDate(MakeSerial(days, seconds + n));
  // Any other interval string raises kInvalidCall.
  Raise(error::kInvalidCall);
}

Value LongResult(long long n) {
  // Differences are computed in long long and must fit a 32-bit Long; otherwise kOverflow is
  // raised.
  if (n < INT32_MIN || n > INT32_MAX) Raise(error::kOverflow);
  return Value::Long(static_cast<int32_t>(n));
}

Value DateDiff(Interpreter&, std::vector<Value>& a) {
  const std::string interval = Lower(ToText(a[0]));
  if (AnyNull(a, {1, 2})) return Value::Null();
  const double s1 = ToDate(a[1]), s2 = ToDate(a[2]);
  const DayAndTime x = Split(s1), y = Split(s2);
  // Read even for intervals that ignore it, so an out-of-range first-day argument raises for every
  // interval.
  const int first = FirstDay(a, 3);
  // Counts the year boundaries crossed, not whole years: 31 December to 1 January gives 1.
  if (interval == "yyyy") return LongResult(y.civil.year - x.civil.year);
  if (interval == "q")
    return LongResult((y.civil.year * 4LL + (y.civil.month - 1) / 3) - (x.civil.year * 4LL + (x.civil.month - 1) / 3));
  if (interval == "m") return LongResult((y.civil.year * 12LL + y.civil.month) - (x.civil.year * 12LL + x.civil.month));
  if (interval == "y" || interval == "d") return LongResult(y.day - x.day);
  // Counts whole weeks by truncating division, so 13 days gives 1 and -13 gives -1.
  if (interval == "w") return LongResult((y.day - x.day) / 7);
  if (interval == "ww") {
    // Each date is moved back to the start of its week given `first`, so the result counts the
    // week boundaries crossed.
    const long long w1 = x.day - (WeekdayFrom(s1, first) - 1), w2 = y.day - (WeekdayFrom(s2, first) - 1);
    return LongResult((w2 - w1) / 7);
  }
  // Minutes and seconds are ignored, so 10:59 to 11:00 counts as 1 hour.
  if (interval == "h") return LongResult((y.day * 24 + y.civil.hour) - (x.day * 24 + x.civil.hour));
  if (interval == "n") return LongResult((y.day * 1440 + y.seconds / 60) - (x.day * 1440 + x.seconds / 60));
  if (interval == "s") return LongResult((y.day * 86400 + y.seconds) - (x.day * 86400 + x.seconds));
  Raise(error::kInvalidCall);
}

Value DatePart(Interpreter&, std::vector<Value>& a) {
  const std::string interval = Lower(ToText(a[0]));
  if (a[1].IsNull()) return Value::Null();
  const double serial = ToDate(a[1]);
  const DayAndTime t = Split(serial);
  const int first = FirstDay(a, 2);
  const auto yearStart = static_cast<long long>(DaySerial(t.civil.year, 1, 1));
  // 1 January gives 1.
  const long long dayOfYear = t.day - yearStart + 1;
  // Every result is narrowed to a 16-bit Integer.
  auto result = [](long long n) { return Value::Integer(static_cast<int16_t>(n)); };
  if (interval == "yyyy") return result(t.civil.year);
  if (interval == "q") return result((t.civil.month - 1) / 3 + 1);
  if (interval == "m") return result(t.civil.month);
  if (interval == "y") return result(dayOfYear);
  if (interval == "d") return result(t.civil.day);
  if (interval == "w") return result(WeekdayFrom(serial, first));
  if (interval == "ww") {
    // offset is the weekday of 1 January relative to `first`, minus 1. If 1 January is weekday 3,
    // offset is 2, and 6 January gives (5 + 2) / 7 + 1 = 2.
    const int offset = WeekdayFrom(static_cast<double>(yearStart), first) - 1;
    return result((dayOfYear - 1 + offset) / 7 + 1);
  }
  if (interval == "h") return result(t.civil.hour);
  if (interval == "n") return result(t.civil.minute);
  if (interval == "s") return result(t.civil.second);
  Raise(error::kInvalidCall);
}

Value FormatDateTime(Interpreter&, std::vector<Value>& a) {
  const double serial = ToDate(a[0]);
  const int32_t format = HasArg(a, 1) ? ToLong(a[1]) : 0;
  // Only formats 0 to 4 are handled: an absent argument means 0, and any other number raises
  // kInvalidCall.
  switch (format) {
    case 0:
      return Value::Str(FormatGeneralDate(serial));
    case 1:
      return Value::Str(FormatLongDate(serial));
    case 2:
      return Value::Str(FormatShortDate(serial));
    case 3:
      return Value::Str(FormatLongTime(serial));
    case 4:
      return Value::Str(FormatShortTime(serial));
    default:
      Raise(error::kInvalidCall);
  }
}

// The two counts bound each function's arguments; DateDiff takes up to five and DatePart up to
// four.
constexpr Builtin kDateBuiltins[] = {
    {"now", 0, 0, Now},
    {"date", 0, 0, Today},
    {"time", 0, 0, TimeNow},
    {"timer", 0, 0, Timer},
    {"year", 1, 1, DateField<&CivilTime::year>},
    {"month", 1, 1, DateField<&CivilTime::month>},
    {"day", 1, 1, DateField<&CivilTime::day>},
    {"hour", 1, 1, DateField<&CivilTime::hour>},
    {"minute", 1, 1, DateField<&CivilTime::minute>},
    {"second", 1, 1, DateField<&CivilTime::second>},
    {"weekday", 1, 2, Weekday},
    {"weekdayname", 1, 3, WeekdayName},
    {"monthname", 1, 2, MonthName},
    {"dateserial", 3, 3, DateSerialOf},
    {"timeserial", 3, 3, TimeSerialOf},
    {"datevalue", 1, 1, DateValue},
    {"timevalue", 1, 1, TimeValue},
    {"dateadd", 3, 3, DateAdd},
    {"datediff", 3, 5, DateDiff},
    {"datepart", 2, 4, DatePart},
    {"formatdatetime", 1, 2, FormatDateTime},
};

}  // namespace

std::span<const Builtin> DateBuiltins() { return kDateBuiltins; }

}  // namespace velmora::script
