// The e-mail notifier's settings record: its byte layout, records cut short and damaged ones.

#include "plugins/notification/settings/smtp_settings.h"

#include <gtest/gtest.h>

#include "plugins/notification/settings/tests/record_bytes.h"

namespace velmora::notification {
namespace {

using testing::RecordBytes;

// A whole record of 97 bytes with both flags on and port 587, matching FullSettings.
std::vector<uint8_t> FullRecord() {
  return RecordBytes()
      .Text("mail.example.org")
      .Text("mailbot")
      .Text("s3cret")
      .Text("velmora@example.org")
      .Text("admin@example.org")
      .I32(1)
      .I32(587)
      .I32(1)
      .Bytes();
}

SmtpSettings FullSettings() {
  return {"mail.example.org", "mailbot", "s3cret", "velmora@example.org", "admin@example.org", true, 587, true};
}

TEST(SmtpSettingsRecord, ReadsEveryFieldInOrder) {
  SmtpSettings read;
  EXPECT_EQ(ReadSmtpSettings(FullRecord(), read), 8u);
  EXPECT_EQ(read, FullSettings());
}

TEST(SmtpSettingsRecord, WritesTheSameBytes) {
  EXPECT_EQ(WriteSmtpSettings(FullSettings()), FullRecord());
  // Five empty texts are 5 × 4 length bytes and three integers 3 × 4: 32 bytes.
  EXPECT_EQ(WriteSmtpSettings(SmtpSettings{}).size(), 32u) << "five empty texts and three integers";
}

TEST(SmtpSettingsRecord, FlagsAreAnyValueButZero) {
  // Trace -7 and custom port 2 both read as on, while the port reads as stored, 0.
  const auto bytes = RecordBytes().Text("s").Text("").Text("").Text("").Text("").I32(-7).I32(0).I32(2).Bytes();
  SmtpSettings read;
  ASSERT_EQ(ReadSmtpSettings(bytes, read), 8u);
  EXPECT_TRUE(read.trace);
  EXPECT_TRUE(read.customPort);
  EXPECT_EQ(read.port, 0) << "the port is read as stored; the worker decides what 0 means";
}

struct ShortCase {
  const char* name;
  size_t fields;  // whole fields before the cut
  size_t extraBytes;  // bytes of the next field that remain
};

class ShortRecords : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortRecords, LeaveTheFieldsAfterTheCutAsTheyWere) {
  // The record's fields end at these offsets.
  const size_t ends[] = {0, 20, 31, 41, 64, 85, 89, 93, 97};
  const auto full = FullRecord();
  ASSERT_EQ(full.size(), ends[8]);
  const size_t size = ends[GetParam().fields] + GetParam().extraBytes;
  // Every field differs from FullSettings, so a field left unread shows its old value.
  const SmtpSettings before{"old", "old user", "old pass", "old@from", "old@to", false, 26, false};
  SmtpSettings read = before;
  EXPECT_EQ(ReadSmtpSettings(std::span(full.data(), size), read), GetParam().fields);
  const SmtpSettings full_ = FullSettings();
  const size_t n = GetParam().fields;
  // The first n fields come from the record; the rest must keep their old values.
  EXPECT_EQ(read.server, n > 0 ? full_.server : before.server);
  EXPECT_EQ(read.user, n > 1 ? full_.user : before.user);
  EXPECT_EQ(read.password, n > 2 ? full_.password : before.password);
  EXPECT_EQ(read.sender, n > 3 ? full_.sender : before.sender);
  EXPECT_EQ(read.recipient, n > 4 ? full_.recipient : before.recipient);
  EXPECT_EQ(read.trace, n > 5 ? full_.trace : before.trace);
  EXPECT_EQ(read.port, n > 6 ? full_.port : before.port);
  EXPECT_EQ(read.customPort, n > 7 ? full_.customPort : before.customPort);
}

INSTANTIATE_TEST_SUITE_P(Table, ShortRecords,
                         ::testing::Values(ShortCase{"Empty", 0, 0}, ShortCase{"LengthCut", 0, 3},
                                           ShortCase{"ServerTextCut", 0, 10}, ShortCase{"ThreeTexts", 3, 0},
                                           ShortCase{"RecipientCut", 4, 9}, ShortCase{"FiveTexts", 5, 0},
                                           ShortCase{"TraceCut", 5, 2}, ShortCase{"NoCustomPort", 7, 0},
                                           ShortCase{"CustomPortCut", 7, 3}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(SmtpSettingsRecord, ALengthPastTheEndStopsTheRead) {
  // The second text claims 1000 bytes but only 20 follow, so reading stops after the server and
  // the user keeps its value.
  auto bytes = RecordBytes().Text("server").I32(1000).Bytes();
  bytes.insert(bytes.end(), 20, 'x');
  SmtpSettings read;
  read.user = "kept";
  EXPECT_EQ(ReadSmtpSettings(bytes, read), 1u);
  EXPECT_EQ(read.server, "server");
  EXPECT_EQ(read.user, "kept");
}

TEST(SmtpSettingsRecord, TextsLongerThanTheFieldAreCut) {
  const std::string longText(300, 'a');
  SmtpSettings settings;
  settings.server = longText;
  const auto bytes = WriteSmtpSettings(settings);
  // The 300-byte server is written as 255 bytes, so the record is 32 + 255 = 287 bytes.
  EXPECT_EQ(bytes.size(), 32u + kSmtpMaxText);
  // Reading takes all 300 bytes of the long text before cutting it to 255, which is why the user
  // text after it still reads as "u".
  const auto record = RecordBytes().Text(longText).Text("u").Bytes();
  SmtpSettings read;
  EXPECT_EQ(ReadSmtpSettings(record, read), 2u);
  EXPECT_EQ(read.server, std::string(kSmtpMaxText, 'a'));
  EXPECT_EQ(read.user, "u") << "the next field is read where the long text ends";
}

}  // namespace
}  // namespace velmora::notification
