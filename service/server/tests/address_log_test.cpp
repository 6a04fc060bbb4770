// Log lines of events by address: an address's first event is due at once and later ones once a
// minute; a few addresses a minute are named and every other one is counted in one line a
// minute, so a crowd of any size costs a few lines; no event is lost on the way. Failures name
// sixty new addresses a minute and list every other address in the minute's summary.
#include <gtest/gtest.h>

#include <map>

#include "service/server/address_log.h"

namespace velmora::server {
namespace {

using namespace std::chrono_literals;
using Clock = AddressLog::Clock;

std::string Address(size_t i) {
  return "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
}

uint64_t Events(const std::optional<AddressLog::Report>& report) { return report ? report->events : 0; }

TEST(AddressLog, EachAddressHasItsOwnLineOnceAMinute) {
  AddressLog log;
  const auto t0 = Clock::now();
  EXPECT_EQ(Events(log.Count("10.0.0.1", t0)), 1u);
  EXPECT_EQ(Events(log.Count("10.0.0.2", t0)), 1u);
  for (int i = 1; i <= 500; ++i) EXPECT_EQ(log.Count("10.0.0.1", t0 + i * 100ms), std::nullopt);
  const auto later = log.Count("10.0.0.1", t0 + 60s);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->events, 501u);
  EXPECT_EQ(later->source, "10.0.0.1");
  EXPECT_EQ(log.Count("10.0.0.2", t0 + 30s), std::nullopt);
}

// Beyond the named few, the others are counted together: the first of them at once, the rest a
// minute later, with how many addresses they came from.
TEST(AddressLog, AddressesBeyondAFewAMinuteAreCountedTogether) {
  AddressLog log;
  const auto t0 = Clock::now();
  for (size_t i = 0; i < kNamedAddressesPerPeriod; ++i) EXPECT_EQ(log.Count(Address(i), t0)->source, Address(i));
  const auto first = log.Count(Address(100), t0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->source, "1 other address");
  EXPECT_EQ(first->events, 1u);
  for (size_t i = 101; i < 300; ++i) {
    EXPECT_EQ(log.Count(Address(i), t0 + 1s), std::nullopt);
    EXPECT_EQ(log.Count(Address(i), t0 + 2s), std::nullopt);
  }
  // The named ones wait for their own line; the period after, a few are named again.
  EXPECT_EQ(log.Count(Address(0), t0 + 3s), std::nullopt);
  for (size_t i = 0; i < kNamedAddressesPerPeriod; ++i) {
    EXPECT_EQ(log.Count(Address(200 + i), t0 + 61s)->source, Address(200 + i));
  }
  const auto summary = log.Count(Address(300), t0 + 61s);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->source, "200 other addresses");
  EXPECT_EQ(summary->events, 2 * 199u + 1);
  const auto named = log.Count(Address(0), t0 + 121s);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->events, 2u);
}

// A crowd of 200 addresses, each with ten events a second for five minutes: a few lines a
// minute, and every event but those of the last minute reported.
TEST(AddressLog, ACrowdCostsAFewLinesAMinuteAndLosesNoEvent) {
  constexpr size_t kAddresses = 200;
  constexpr int kMinutes = 5;
  AddressLog log;
  const auto t0 = Clock::now();
  std::map<int, size_t> linesByMinute;
  uint64_t events = 0;
  uint64_t reported = 0;
  for (auto t = 0ms; t < std::chrono::minutes(kMinutes); t += 100ms) {
    for (size_t i = 0; i < kAddresses; ++i) {
      ++events;
      if (const auto report = log.Count(Address(i), t0 + t)) {
        reported += report->events;
        ++linesByMinute[static_cast<int>(std::chrono::duration_cast<std::chrono::minutes>(t).count())];
      }
    }
  }
  for (const auto& [minute, lines] : linesByMinute) EXPECT_LE(lines, kNamedAddressesPerPeriod + 1) << minute;
  EXPECT_LE(reported, events);
  EXPECT_GE(reported, events - kAddresses * 10 * 60);
}

TEST(AddressLog, RemembersABoundedNumberOfAddresses) {
  AddressLog log;
  const auto t0 = Clock::now();
  size_t named = 0;
  for (size_t i = 0; i < 2 * kMaxRememberedAddresses; ++i) {
    const auto report = log.Count(Address(i), t0 + i * 21s);
    named += report && report->source == Address(i) ? 1 : 0;
  }
  EXPECT_EQ(named, 2 * kMaxRememberedAddresses);
  EXPECT_LE(log.Addresses(), kMaxRememberedAddresses);
}

TEST(AddressLog, MoreOtherAddressesThanItRemembersAreSaidToBeMore) {
  constexpr size_t kCrowd = kMaxRememberedAddresses + 10;
  AddressLog log;
  const auto t0 = Clock::now();
  for (size_t i = 0; i <= kNamedAddressesPerPeriod; ++i) log.Count(Address(i), t0);
  for (size_t i = 0; i < kCrowd; ++i) log.Count(Address(1000 + i), t0 + 1s);
  for (size_t i = 0; i < kNamedAddressesPerPeriod; ++i) EXPECT_EQ(log.Count(Address(i), t0 + 61s)->source, Address(i));
  const auto summary = log.Count(Address(1000), t0 + 61s);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->source, "more than " + std::to_string(kMaxRememberedAddresses) + " other addresses");
  EXPECT_EQ(summary->events, kCrowd + 1);
}

// Failures during a crowd: the first failure of each of the first sixty addresses has a line of
// its own; every other failure, repeats of the named ones included, is counted in the summary,
// which names each address it counts, so a new address's first failure is named within a minute
// however many came before it. An address named an hour ago is named again.
TEST(AddressLog, FailuresNameNewAddressesAndTheSummaryListsTheRest) {
  AddressLog log(kFailureLogLimits);
  const auto t0 = Clock::now();
  for (size_t i = 0; i < kNamedFailuresPerPeriod; ++i) EXPECT_EQ(log.Count(Address(i), t0)->source, Address(i));
  const auto first = log.Count(Address(60), t0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->source, "1 other address (" + Address(60) + ")");
  for (size_t i = 61; i < 100; ++i) EXPECT_EQ(log.Count(Address(i), t0 + 1s), std::nullopt);
  EXPECT_EQ(log.Count(Address(0), t0 + 2s), std::nullopt);  // named already: counted with the others
  EXPECT_EQ(log.Count("192.0.2.7", t0 + 10s), std::nullopt);
  // The next period: the summary names every address it counted; new ones are named again.
  const auto summary = log.Count(Address(1), t0 + 61s);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->events, 39u + 3);
  std::string listed = "42 other addresses (";
  for (size_t i = 61; i < 100; ++i) listed += Address(i) + ", ";
  EXPECT_EQ(summary->source, listed + Address(0) + ", 192.0.2.7, " + Address(1) + ")");
  EXPECT_EQ(log.Count("192.0.2.8", t0 + 62s)->source, "192.0.2.8");
  EXPECT_EQ(log.Count(Address(0), t0 + 62s), std::nullopt);
  EXPECT_EQ(log.Count(Address(0), t0 + kRenameAfter + 1s)->source, Address(0));
}

TEST(AddressLog, TheFailuresSummaryListsAFewHundredAddressesThenACount) {
  constexpr size_t kCrowd = kListedAddresses + 50;
  AddressLog log(kFailureLogLimits);
  const auto t0 = Clock::now();
  for (size_t i = 0; i <= kNamedFailuresPerPeriod; ++i) log.Count(Address(i), t0);
  for (size_t i = 0; i < kCrowd; ++i) log.Count(Address(1000 + i), t0 + 1s);
  const auto summary = log.Count(Address(0), t0 + 61s);  // named already: it joins the summary
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->source.rfind(std::to_string(kCrowd + 1) + " other addresses (" + Address(1000) + ", ", 0), 0u)
      << summary->source;
  EXPECT_NE(summary->source.find(", " + Address(1000 + kListedAddresses - 1) + ", and 51 more)"), std::string::npos)
      << summary->source;
  EXPECT_EQ(summary->source.find(Address(1000 + kListedAddresses)), std::string::npos);
}

}  // namespace
}  // namespace velmora::server
