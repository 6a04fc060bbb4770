// The SNMP settings record: its byte layout, and records that are cut short.

#include "plugins/source/settings/snmp_settings.h"

#include <gtest/gtest.h>

#include "plugins/source/settings/tests/record_bytes.h"

namespace velmora::source {
namespace {

using testing::SnmpRecord;

// Texts of different lengths and a negative entry number, so every length prefix differs and the
// signed integer must survive being written unsigned.
const SnmpRecord kFull{.agent = "192.0.2.1:1161",
                       .community = "public",
                       .oid = ".1.3.6.1.2.1.4.20.1.1",
                       .mac = "0200005E0001",
                       .description = "Dialer1",
                       .mode = 1,
                       .request = 1,
                       .selector = 2,
                       .entryNumber = -4};

SnmpSettings FullSettings() {
  return SnmpSettings{"192.0.2.1:1161", "public", ".1.3.6.1.2.1.4.20.1.1", "0200005E0001", "Dialer1",
                      kSnmpMib2Lookup, kSnmpGetNext, kSnmpByMac, -4};
}

TEST(SnmpSettingsRecord, ReadsTheTextsThenTheIntegers) {
  const auto read = ReadSnmpSettings(kFull.Bytes());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, FullSettings());
}

TEST(SnmpSettingsRecord, WritesTheSameBytes) {
  EXPECT_EQ(WriteSnmpSettings(FullSettings()), kFull.Bytes());
  // The 36 bytes are five four-byte length prefixes with nothing after them, plus four four-byte
  // integers.
  EXPECT_EQ(WriteSnmpSettings(SnmpSettings{}).size(), 36u) << "five empty texts and four integers";
}

TEST(SnmpSettingsRecord, ARecordCutShortIsRefused) {
  const auto bytes = kFull.Bytes();
  // Each prefix up to one byte short of the whole record must be refused, whether it ends inside a
  // length, a text or an integer.
  for (size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_FALSE(ReadSnmpSettings(std::span(bytes.data(), size)).has_value()) << size << " bytes";
  }
}

TEST(SnmpSettingsRecord, ALengthBelowOneHasNoBytes) {
  // The agent's length is -1 (0xFFFFFFFF as stored): the community's length follows at once.
  std::vector<uint8_t> bytes = SnmpRecord{.community = "c"}.Bytes();
  // The agent is empty, so offset 0 holds its length and offset 4 holds the community's.
  // Overwriting only the first keeps the rest of the record in place.
  testing::PutLe(bytes, 0, 0xFFFFFFFFu, 4);
  const auto read = ReadSnmpSettings(bytes);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->agent, "");
  EXPECT_EQ(read->community, "c");
}

TEST(SnmpSettingsRecord, ALengthPastTheEndIsRefused) {
  std::vector<uint8_t> bytes = kFull.Bytes();
  // A length of 0x7FFFFFFF at the first prefix claims far more bytes than the record holds.
  testing::PutLe(bytes, 0, 0x7FFFFFFFu, 4);
  EXPECT_FALSE(ReadSnmpSettings(bytes).has_value());
}

TEST(SnmpSettingsRecord, ALongTextIsCut) {
  SnmpRecord record = kFull;
  record.description = std::string(300, 'd');
  const auto read = ReadSnmpSettings(record.Bytes());
  ASSERT_TRUE(read.has_value());
  // Only 259 of the 300 bytes are kept, yet the reader moves past all 300 before reading the four
  // integers.
  EXPECT_EQ(read->description, std::string(259, 'd'));
  EXPECT_EQ(read->mode, kSnmpMib2Lookup) << "the integers after the long text are read in place";
}

}  // namespace
}  // namespace velmora::source
