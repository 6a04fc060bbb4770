// Log lines of events by address: an address's first event is due at once and later ones once a
// minute; a few addresses a minute are named and every other one is counted in one line a
// minute, so a crowd of any size costs a few lines; a line held for its minute falls due when
// the minute is over, whether another event comes or not, and the stop takes every held line, so
// the lines count every event. Failures name sixty new addresses a minute and list the others in
// the minute's summary, new ones ahead of a crowd's.
#include <gtest/gtest.h>

#include <map>

#include "service/server/address_log.h"

namespace velmora::server {
namespace {

using namespace std::chrono_literals;
using Clock = AddressLog::Clock;
using Lines = std::vector<std::string>;

std::string Address(size_t i) {
  return "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
}

// Each line as "<events> <source>".
Lines Text(const std::vector<AddressLog::Report>& reports) {
  Lines lines;
  for (const auto& r : reports) lines.push_back(std::to_string(r.events) + " " + r.source);
  return lines;
}

uint64_t Events(const std::vector<AddressLog::Report>& reports) {
  uint64_t events = 0;
  for (const auto& r : reports) events += r.events;
  return events;
}

TEST(AddressLog, EachAddressHasItsOwnLineOnceAMinute) {
  AddressLog log;
  const auto t0 = Clock::now();
  EXPECT_EQ(Text(log.Count("10.0.0.1", t0)), Lines{"1 10.0.0.1"});
  EXPECT_EQ(Text(log.Count("10.0.0.2", t0)), Lines{"1 10.0.0.2"});
  EXPECT_EQ(log.NextDue(), std::nullopt);
  for (int i = 1; i <= 500; ++i) EXPECT_EQ(Text(log.Count("10.0.0.1", t0 + i * 100ms)), Lines{});
  EXPECT_EQ(log.NextDue(), t0 + 60s);
  EXPECT_EQ(Text(log.Count("10.0.0.1", t0 + 60s)), Lines{"501 10.0.0.1"});
  EXPECT_EQ(Text(log.Count("10.0.0.2", t0 + 61s)), Lines{"1 10.0.0.2"});
}

// Beyond the named few, the others are counted together: the first of them at once, the rest a
// minute later, with how many addresses they came from. A named address's events wait for its
// own line.
TEST(AddressLog, AddressesBeyondAFewAMinuteAreCountedTogether) {
  AddressLog log;
  const auto t0 = Clock::now();
  for (size_t i = 0; i < kNamedAddressesPerPeriod; ++i) {
    EXPECT_EQ(Text(log.Count(Address(i), t0)), Lines{"1 " + Address(i)});
  }
  EXPECT_EQ(Text(log.Count(Address(100), t0)), Lines{"1 1 other address"});
  for (size_t i = 101; i < 300; ++i) {
    EXPECT_EQ(Text(log.Count(Address(i), t0 + 1s)), Lines{});
    EXPECT_EQ(Text(log.Count(Address(i), t0 + 2s)), Lines{});
  }
  EXPECT_EQ(Text(log.Count(Address(0), t0 + 3s)), Lines{});
  // The period after, a new address is named; the lines held meanwhile come with its line, first.
  EXPECT_EQ(Text(log.Count(Address(300), t0 + 61s)),
            (Lines{"1 " + Address(0), std::to_string(2 * 199) + " 199 other addresses", "1 " + Address(300)}));
}

// A crowd of 200 addresses, each with ten events a second for five minutes, and the held lines
// written when they fall due: a few lines a minute, and the lines, with those the stop takes,
// count every event.
TEST(AddressLog, ACrowdCostsAFewLinesAMinuteAndLosesNoEvent) {
  constexpr size_t kAddresses = 200;
  constexpr int kMinutes = 5;
  AddressLog log;
  const auto t0 = Clock::now();
  std::map<int, size_t> linesByMinute;
  uint64_t events = 0;
  uint64_t reported = 0;
  const auto note = [&](const std::vector<AddressLog::Report>& lines, std::chrono::milliseconds t) {
    reported += Events(lines);
    linesByMinute[static_cast<int>(std::chrono::duration_cast<std::chrono::minutes>(t).count())] += lines.size();
  };
  for (auto t = 0ms; t < std::chrono::minutes(kMinutes); t += 100ms) {
    if (const auto due = log.NextDue(); due && *due <= t0 + t) note(log.TakeDue(t0 + t), t);
    for (size_t i = 0; i < kAddresses; ++i) {
      ++events;
      note(log.Count(Address(i), t0 + t), t);
    }
  }
  for (const auto& [minute, lines] : linesByMinute) EXPECT_LE(lines, kNamedAddressesPerPeriod + 1) << minute;
  EXPECT_LT(reported, events);
  const auto atTheStop = log.TakeDue(t0 + std::chrono::minutes(kMinutes), true);
  EXPECT_LE(atTheStop.size(), kNamedAddressesPerPeriod + 1);
  EXPECT_EQ(reported + Events(atTheStop), events);
  EXPECT_EQ(log.NextDue(), std::nullopt);
}

TEST(AddressLog, RemembersABoundedNumberOfAddresses) {
  for (const AddressLogLimits limits : {kDropLogLimits, kFailureLogLimits}) {
    AddressLog log(limits);
    const auto t0 = Clock::now();
    size_t named = 0;
    for (size_t i = 0; i < 2 * kMaxRememberedAddresses; ++i) {
      const auto lines = log.Count(Address(i), t0 + i * 21s);
      named += lines.size() == 1 && lines[0].source == Address(i) ? 1 : 0;
    }
    EXPECT_EQ(named, 2 * kMaxRememberedAddresses);
    EXPECT_LE(log.Addresses(), kMaxRememberedAddresses);
  }
}

// A named address forgotten to make room for others keeps its held events: they are counted with
// the others'.
TEST(AddressLog, AForgottenAddressesHeldEventsAreCountedWithTheOthers) {
  AddressLog log;
  const auto t0 = Clock::now();
  uint64_t reported = Events(log.Count("192.0.2.1", t0)) + Events(log.Count("192.0.2.1", t0 + 1s));
  // A few named a minute, each remembered; the quietest, the first, is forgotten for the last.
  for (size_t i = 0; i < kMaxRememberedAddresses + 10; ++i) {
    reported += Events(log.Count(Address(i), t0 + 60s * static_cast<int64_t>(1 + i / kNamedAddressesPerPeriod)));
  }
  reported += Events(log.TakeDue(t0 + 24h, true));
  EXPECT_EQ(reported, kMaxRememberedAddresses + 10 + 2);
}

TEST(AddressLog, MoreOtherAddressesThanItRemembersAreSaidToBeMore) {
  constexpr size_t kCrowd = kMaxRememberedAddresses + 10;
  AddressLog log;
  const auto t0 = Clock::now();
  for (size_t i = 0; i <= kNamedAddressesPerPeriod; ++i) log.Count(Address(i), t0);
  for (size_t i = 0; i < kCrowd; ++i) log.Count(Address(1000 + i), t0 + 1s);
  EXPECT_EQ(Text(log.TakeDue(t0 + 61s)),
            Lines{std::to_string(kCrowd) + " more than " + std::to_string(kMaxRememberedAddresses) + " other addresses"});
}

// Failures during a crowd: the first failure of each of the first sixty addresses has a line of
// its own; every other failure, repeats of the named ones included, is counted in the summary,
// which names each address it counts, so a new address's first failure is named within a minute
// however many came before it. An address named an hour ago, in its own line or in a summary, is
// named again.
TEST(AddressLog, FailuresNameNewAddressesAndTheSummaryListsTheRest) {
  AddressLog log(kFailureLogLimits);
  const auto t0 = Clock::now();
  for (size_t i = 0; i < kNamedFailuresPerPeriod; ++i) {
    EXPECT_EQ(Text(log.Count(Address(i), t0)), Lines{"1 " + Address(i)});
  }
  EXPECT_EQ(Text(log.Count(Address(60), t0)), Lines{"1 1 other address (" + Address(60) + ")"});
  for (size_t i = 61; i < 100; ++i) EXPECT_EQ(Text(log.Count(Address(i), t0 + 1s)), Lines{});
  EXPECT_EQ(Text(log.Count(Address(0), t0 + 2s)), Lines{});  // named already: counted with the others
  EXPECT_EQ(Text(log.Count("192.0.2.7", t0 + 10s)), Lines{});
  // The next period: the summary names every address it counted; new ones are named again.
  const auto summary = log.Count(Address(1), t0 + 61s);
  std::string listed = "42 other addresses (";
  for (size_t i = 61; i < 100; ++i) listed += Address(i) + ", ";
  EXPECT_EQ(Text(summary), Lines{"42 " + listed + Address(0) + ", 192.0.2.7, " + Address(1) + ")"});
  EXPECT_EQ(Text(log.Count("192.0.2.8", t0 + 62s)), Lines{"1 192.0.2.8"});
  EXPECT_EQ(Text(log.Count(Address(0), t0 + 62s)), Lines{});
  EXPECT_EQ(Text(log.Count(Address(0), t0 + 61s + kRenameAfter + 1s)),
            (Lines{"1 1 other address (" + Address(0) + ")", "1 " + Address(0)}));
}

TEST(AddressLog, TheFailuresSummaryListsAFewHundredAddressesThenACount) {
  constexpr size_t kCrowd = kListedAddresses + 50;
  AddressLog log(kFailureLogLimits);
  const auto t0 = Clock::now();
  for (size_t i = 0; i <= kNamedFailuresPerPeriod; ++i) log.Count(Address(i), t0);
  for (size_t i = 0; i < kCrowd; ++i) log.Count(Address(1000 + i), t0 + 1s);
  const auto lines = log.Count(Address(0), t0 + 61s);  // named already: it joins the summary
  ASSERT_EQ(lines.size(), 1u);
  const std::string& source = lines[0].source;
  EXPECT_EQ(source.rfind(std::to_string(kCrowd + 1) + " other addresses (" + Address(1000) + ", ", 0), 0u) << source;
  EXPECT_NE(source.find(", " + Address(1000 + kListedAddresses - 1) + ", and 51 more)"), std::string::npos) << source;
  EXPECT_EQ(source.find(Address(1000 + kListedAddresses)), std::string::npos);
}

// One failure from each of 61 new addresses, then one from a new address, then five more from
// the first, then nothing: the minute's summary falls due a minute after the summary before it
// and names the newcomer; the lines count all 67 failures. At the stop instead, the same.
TEST(AddressLog, TheMinutesSummaryFallsDueWithoutALaterFailure) {
  for (const bool stop : {false, true}) {
    AddressLog log(kFailureLogLimits);
    const auto t0 = Clock::now();
    uint64_t reported = 0;
    for (size_t i = 0; i <= kNamedFailuresPerPeriod; ++i) reported += Events(log.Count(Address(i), t0 + i * 10ms));
    const auto firstSummary = t0 + kNamedFailuresPerPeriod * 10ms;
    reported += Events(log.Count("192.0.2.45", t0 + 2s));
    for (int i = 0; i < 5; ++i) reported += Events(log.Count(Address(0), t0 + 3s + i * 1s));
    EXPECT_EQ(reported, kNamedFailuresPerPeriod + 1);
    EXPECT_EQ(log.NextDue(), firstSummary + kLogPeriod);
    EXPECT_EQ(Text(log.TakeDue(firstSummary + kLogPeriod - 1ms)), Lines{});
    const Clock::time_point at = stop ? t0 + 9s : Clock::time_point(firstSummary + kLogPeriod);
    const auto due = log.TakeDue(at, stop);
    EXPECT_EQ(Text(due), Lines{"6 2 other addresses (192.0.2.45, " + Address(0) + ")"}) << stop;
    EXPECT_EQ(reported + Events(due), kNamedFailuresPerPeriod + 1 + 1 + 5);
    EXPECT_EQ(log.NextDue(), std::nullopt);
  }
}

// A summary that is due is written with the next event, whatever that event is: a new address's
// line of its own does not leave it behind.
TEST(AddressLog, ANewAddressesOwnLineDoesNotLeaveADueSummaryBehind) {
  AddressLog log(kFailureLogLimits);
  const auto t0 = Clock::now();
  for (size_t i = 0; i <= kNamedFailuresPerPeriod; ++i) log.Count(Address(i), t0);
  EXPECT_EQ(Text(log.Count("192.0.2.45", t0 + 1s)), Lines{});
  EXPECT_EQ(Text(log.Count("192.0.2.46", t0 + 61s)),
            (Lines{"1 1 other address (192.0.2.45)", "1 192.0.2.46"}));
}

// A crowd of 2000 addresses failing again and again for three minutes: the sixty named lines and
// the three hundred listed a minute go to addresses not named before, so a new address that
// fails in the third minute is named in the summary after it, ahead of the crowd's backlog, and
// the crowd is named over the minutes.
TEST(AddressLog, TheSummaryNamesANewAddressAheadOfACrowdsBacklog) {
  constexpr size_t kCrowd = 2000;
  AddressLog log(kFailureLogLimits);
  const auto t0 = Clock::now();
  std::vector<AddressLog::Report> lines;
  const auto keep = [&lines](std::vector<AddressLog::Report> more) {
    lines.insert(lines.end(), more.begin(), more.end());
  };
  for (auto t = 0s; t < 150s; t += 5s) {
    for (size_t i = 0; i < kCrowd; ++i) keep(log.Count(Address(i), t0 + t + i * 1ms));
    if (t == 125s) keep(log.Count("192.0.2.45", t0 + t + 3s));
    if (const auto due = log.NextDue(); due && *due <= t0 + t + 4s) keep(log.TakeDue(t0 + t + 4s));
  }
  keep(log.TakeDue(t0 + 200s));
  size_t named = 0;
  for (const auto& line : lines) named += line.source.find("192.0.2.45") != std::string::npos ? 1 : 0;
  EXPECT_EQ(named, 1u);
}

}  // namespace
}  // namespace velmora::server
