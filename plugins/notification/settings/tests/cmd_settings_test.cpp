// The command notifier's settings record: its byte layout, records cut short and damaged ones.

#include "plugins/notification/settings/cmd_settings.h"

#include <gtest/gtest.h>

#include "plugins/notification/settings/tests/record_bytes.h"

namespace velmora::notification {
namespace {

using testing::RecordBytes;

// Two entries: the first with empty user, domain and password, the second with an empty
// application, a quoted command line and a password containing a blank.
const std::vector<CmdEntry> kEntries = {
    {0x100, "/usr/bin/logger", " -t velmora new address", "", "", ""},
    {0x105, "", "/usr/local/bin/alert \"DDNS failed\"", "operator", ".", "pa ss"},
};

// The same entries built byte by byte with RecordBytes, not with WriteCmdSettings.
std::vector<uint8_t> Record() {
  return RecordBytes()
      .I32(2)
      .I32(0x100)
      .Text("/usr/bin/logger")
      .Text(" -t velmora new address")
      .Text("")
      .Text("")
      .Text("")
      .I32(0x105)
      .Text("")
      .Text("/usr/local/bin/alert \"DDNS failed\"")
      .Text("operator")
      .Text(".")
      .Text("pa ss")
      .Bytes();
}

TEST(CmdSettingsRecord, ReadsAndWritesTheSameBytes) {
  EXPECT_EQ(ReadCmdSettings(Record()), kEntries);
  EXPECT_EQ(WriteCmdSettings(kEntries), Record());
  // No entries is a record holding just the count 0.
  EXPECT_EQ(WriteCmdSettings({}), RecordBytes().I32(0).Bytes());
}

TEST(CmdSettingsRecord, ARecordCutShortGivesItsWholeEntries) {
  const auto bytes = Record();
  const size_t firstEnd = 4 + 4 + (4 + 15) + (4 + 23) + 3 * 4;
  for (size_t size = 0; size < bytes.size(); ++size) {
    const auto read = ReadCmdSettings(std::span(bytes.data(), size));
    // Below 66 bytes the first entry is not whole; every size from 66 to one byte short of the
    // full record gives exactly one entry, since the second is never whole.
    const size_t whole = size >= firstEnd ? 1 : 0;
    ASSERT_EQ(read.size(), whole) << size << " bytes";
    if (whole) {
      EXPECT_EQ(read[0], kEntries[0]);
    }
  }
}

struct DamagedCase {
  const char* name;
  std::vector<uint8_t> bytes;
  size_t entries;
};

class DamagedCmdRecords : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedCmdRecords, GiveTheEntriesBeforeTheDamage) {
  EXPECT_EQ(ReadCmdSettings(GetParam().bytes).size(), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedCmdRecords,
    ::testing::Values(
        DamagedCase{"NegativeCount", RecordBytes().I32(-1).I32(1).Text("a").Text("").Text("").Text("").Text("").Bytes(), 0},
        DamagedCase{"CountBeyondTheEntries", RecordBytes().I32(0x7FFFFFFF).I32(1).Text("a").Text("").Text("").Text("").Text("").Bytes(), 1},
        DamagedCase{"LengthPastTheEnd", RecordBytes().I32(2).I32(1).Text("a").Text("").Text("").Text("").Text("").I32(2).I32(999).Bytes(), 1},
        DamagedCase{"NoCount", RecordBytes().Bytes(), 0}),
    [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
}  // namespace velmora::notification
