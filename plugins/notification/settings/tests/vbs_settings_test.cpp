// The script notifier's settings record: its byte layout, records cut short and damaged ones.

#include "plugins/notification/settings/vbs_settings.h"

#include <gtest/gtest.h>

#include "plugins/notification/settings/tests/record_bytes.h"

namespace velmora::notification {
namespace {

using testing::RecordBytes;

// The script is 28 bytes, so its text field ends at 4 + 28 = 32.
const std::string kScript = "Sub OnIp\r\n  x = 1\r\nEnd Sub\r\n";
const VbsSettings kSettings{kScript, {{0x100, "OnIp"}, {0x105, "OnFail"}}};

// The script text, entry count 2, then each entry as its event and entry-point name.
std::vector<uint8_t> Record() {
  return RecordBytes().Text(kScript).I32(2).I32(0x100).Text("OnIp").I32(0x105).Text("OnFail").Bytes();
}

TEST(VbsSettingsRecord, ReadsAndWritesTheSameBytes) {
  EXPECT_EQ(ReadVbsSettings(Record()), kSettings);
  EXPECT_EQ(WriteVbsSettings(kSettings), Record());
  // Default settings write an empty script and a count of 0.
  EXPECT_EQ(WriteVbsSettings({}), RecordBytes().Text("").I32(0).Bytes());
}

TEST(VbsSettingsRecord, ARecordCutShortKeepsItsScriptAndWholeEntries) {
  const auto bytes = Record();
  const size_t scriptEnd = 4 + kScript.size();
  // After the script come the count, the first event, the name's length and the four bytes of
  // "OnIp": 32 + 16 = 48.
  const size_t firstEnd = scriptEnd + 4 + 4 + 4 + 4;
  for (size_t size = 0; size < bytes.size(); ++size) {
    const auto read = ReadVbsSettings(std::span(bytes.data(), size));
    // Without the whole script there are no settings; once the script is whole the read succeeds,
    // even before the count, with the entries that are whole so far.
    if (size < scriptEnd) {
      EXPECT_FALSE(read.has_value()) << size << " bytes";
      continue;
    }
    ASSERT_TRUE(read.has_value()) << size << " bytes";
    EXPECT_EQ(read->script, kScript);
    EXPECT_EQ(read->entries.size(), size >= firstEnd ? 1u : 0u) << size << " bytes";
  }
}

struct DamagedCase {
  const char* name;
  std::vector<uint8_t> bytes;
  bool read;
  size_t entries;
};

class DamagedVbsRecords : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedVbsRecords, GiveWhatIsWholeBeforeTheDamage) {
  const auto read = ReadVbsSettings(GetParam().bytes);
  ASSERT_EQ(read.has_value(), GetParam().read);
  if (read) {
    EXPECT_EQ(read->entries.size(), GetParam().entries);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedVbsRecords,
    ::testing::Values(DamagedCase{"ScriptLengthPastTheEnd", RecordBytes().I32(500).I32(0).Bytes(), false, 0},
                      DamagedCase{"NegativeCount", RecordBytes().Text("x").I32(-3).I32(1).Text("A").Bytes(), true, 0},
                      DamagedCase{"CountBeyondTheEntries", RecordBytes().Text("x").I32(1000).I32(1).Text("A").Bytes(),
                                  true, 1},
                      DamagedCase{"EntryPointPastTheEnd", RecordBytes().Text("x").I32(2).I32(1).Text("A").I32(2).I32(64).Bytes(),
                                  true, 1},
                      DamagedCase{"ScriptOnly", RecordBytes().Text("x").Bytes(), true, 0}),
    [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
}  // namespace velmora::notification
