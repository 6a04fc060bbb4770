// The local-interface settings record: its byte layout, and records that are cut short.

#include "plugins/source/settings/local_settings.h"

#include <gtest/gtest.h>

#include "plugins/source/settings/tests/record_bytes.h"

namespace velmora::source {
namespace {

using testing::LocalRecord;
using velmora::testing::Ipv4;

// kFull and FullSettings() describe one record twice: once as raw bytes built at their offsets,
// and once as the settings the reader must produce. Every test compares against one or the other.
const LocalRecord kFull{.mode = 2,
                        .address = "198.51.100.7",
                        .mask = "255.255.255.0",
                        .addIfMissing = 1,
                        .primaryMac = "0200000A0001",
                        .useSecondary = 1,
                        .secondaryMac = "0200000C0001",
                        .filter = "192.168.*.*"};

LocalSettings FullSettings() {
  LocalSettings s;
  s.mode = kLocalFixedAddress;
  s.fixedAddress = Ipv4("198.51.100.7");
  s.fixedMask = Ipv4("255.255.255.0");
  s.addIfMissing = true;
  s.primaryMac = "0200000A0001";
  s.useSecondary = true;
  s.secondaryMac = "0200000C0001";
  s.filter = "192.168.*.*";
  return s;
}

TEST(LocalSettingsRecord, ReadsEveryFieldAtItsOffset) {
  const auto read = ReadLocalSettings(kFull.Bytes());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, FullSettings());
}

TEST(LocalSettingsRecord, WritesTheSameBytes) {
  const auto bytes = WriteLocalSettings(FullSettings());
  EXPECT_EQ(bytes, kFull.Bytes());
  // The 80 fixed bytes plus the 11 characters of "192.168.*.*". The filter follows its length with
  // no terminating zero.
  EXPECT_EQ(bytes.size(), 80u + 11u);
}

TEST(LocalSettingsRecord, ARecordCutShortIsRefused) {
  const auto bytes = kFull.Bytes();
  // Every prefix shorter than the whole record is tried, from empty up to the one missing only the
  // filter's last byte.
  for (size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_FALSE(ReadLocalSettings(std::span(bytes.data(), size)).has_value()) << size << " bytes";
  }
}

TEST(LocalSettingsRecord, AFilterLengthBelowOneHasNoText) {
  for (const int32_t length : {0, -1, -100}) {
    LocalRecord record = kFull;
    // The filter text is cleared so that no bytes follow the length field. A length of zero or
    // below must still read, as an empty filter, with the fields before it intact.
    record.filter.clear();
    record.filterLength = length;
    const auto read = ReadLocalSettings(record.Bytes());
    ASSERT_TRUE(read.has_value()) << length;
    EXPECT_EQ(read->filter, "") << length;
    EXPECT_EQ(read->primaryMac, "0200000A0001");
  }
}

TEST(LocalSettingsRecord, AFilterLengthPastTheEndIsRefused) {
  LocalRecord record = kFull;
  record.filterLength = static_cast<int32_t>(record.filter.size()) + 1;
  EXPECT_FALSE(ReadLocalSettings(record.Bytes()).has_value());
  // The largest positive length must be refused like the one-over case, not read past the end.
  record.filterLength = 0x7FFFFFFF;
  EXPECT_FALSE(ReadLocalSettings(record.Bytes()).has_value());
}

TEST(LocalSettingsRecord, LongTextsAreCutToTheirLimits) {
  LocalRecord record = kFull;
  record.primaryMac = std::string(32, 'A');  // fills its field without a terminating zero
  record.filter = std::string(300, '*');
  const auto read = ReadLocalSettings(record.Bytes());
  ASSERT_TRUE(read.has_value());
  // The 32-byte field at offsets 11 to 42 yields at most 31 characters, and the filter yields at
  // most 259.
  EXPECT_EQ(read->primaryMac, std::string(31, 'A'));
  EXPECT_EQ(read->secondaryMac, "0200000C0001") << "the next field is not taken into the text";
  EXPECT_EQ(read->filter, std::string(259, '*'));

  LocalSettings settings = FullSettings();
  settings.primaryMac = std::string(40, 'B');
  const auto written = WriteLocalSettings(settings);
  ASSERT_EQ(written.size(), 91u);
  // Byte 42, the last of the primary MAC field, stays zero even though the text given is 40
  // characters long.
  EXPECT_EQ(written[11 + 31], 0) << "the text keeps its terminating zero inside the field";
}

TEST(LocalSettingsRecord, AnyNonZeroFlagByteIsSet) {
  LocalRecord record = kFull;
  // Values other than 1 show that the reader tests for non-zero rather than for one.
  record.addIfMissing = 2;
  record.useSecondary = 0xFF;
  const auto read = ReadLocalSettings(record.Bytes());
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->addIfMissing);
  EXPECT_TRUE(read->useSecondary);
}

}  // namespace
}  // namespace velmora::source
