// The three views of the Notification library as the console meets them: what each says of
// itself, records the workers' code wrote coming back unchanged, records typed into the faces
// read by the workers' code, and a picture of each face.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "plugins/notification/notification_classes.h"
#include "plugins/notification/settings/cmd_settings.h"
#include "plugins/notification/settings/smtp_settings.h"
#include "plugins/notification/settings/vbs_settings.h"
#include "plugins/notification/view/tests/notification_view_fixture.h"
#include "testsupport/qt/qt_application.h"
#include "testsupport/qt/screenshot.h"

namespace velmora::notification {
namespace {

// Each row holds what ExpectViewClass compares for one view: its ProgID, class id and interface
// id, its description, two numbers, and a string naming NotificationView.so with a number.
const velmora::testing::ViewClassFacts kDescriptions[] = {
    {kSmtpViewProgId, kSmtpViewClsid, kISmtpViewIid, "E-mail notification (SMTP)", 1, 0, "NotificationView.so, 103"},
    {kCmdViewProgId, kCmdViewClsid, kICmdViewIid, "Run external application", 2, 0, "NotificationView.so, 110"},
    {kVbsViewProgId, kVbsViewClsid, kIVbsViewIid, "VBScript file execution", 3, 0, "NotificationView.so, 107"},
};

TEST_F(NotificationViews, EachViewIsRegisteredAsAControlAndDescribesItself) {
  for (const auto& facts : kDescriptions) {
    velmora::testing::ExpectViewClass(facts);
    auto view = Create(facts.progId);
    ASSERT_TRUE(view);
    // Only a settings record reaches the face; GetData with nowhere to put it fails.
    plugins::Variant before, after;
    ASSERT_EQ(view->GetData(&before), com::S_OK);
    // SetData answers S_OK for a plain 16-bit integer, yet the byte comparison below shows that
    // nothing of it was kept.
    EXPECT_EQ(view->SetData(plugins::Variant::I2(7)), com::S_OK);
    ASSERT_EQ(view->GetData(&after), com::S_OK);
    EXPECT_EQ(plugins::StoredSettingsBytes(after), plugins::StoredSettingsBytes(before));
    EXPECT_EQ(view->GetData(nullptr), com::E_FAIL);
  }
}

// Records built with the workers' own writers, each meant for one view, which must give it back
// unchanged: a full one, one at the text limits, and one written from default settings.
std::vector<RecordCase> RoundTrips() {
  SmtpSettings smtp;
  smtp.server = "mail.example.net";
  smtp.user = "alerts";
  smtp.password = "s3cret pass";
  smtp.sender = "velmora@example.net";
  smtp.recipient = "admin@example.net";
  smtp.trace = true;
  smtp.port = 587;
  smtp.customPort = true;
  SmtpSettings longTexts;
  longTexts.server = std::string(kSmtpMaxText, 's');
  longTexts.user = std::string(kSmtpMaxText, 'u');
  longTexts.password = std::string(kSmtpMaxText, 'p');
  // The sender is kSmtpMaxText long like the other texts: kSmtpMaxText - 12 letters plus the 12
  // characters of "@example.net".
  longTexts.sender = std::string(kSmtpMaxText - 12, 'f') + "@example.net";
  longTexts.recipient = std::string(kSmtpMaxText, 't');

  // Entries bound to event codes: shown, never shown, unknown, and a negative one.
  const std::vector<CmdEntry> commands = {
      {0x100, "/bin/sh", "-c 'echo new address'", "", "", ""},
      {0x100, "/usr/local/bin/notify", " --quiet", "ops", ".", "pass word"},
      {0x102, "", "/bin/true", "", "", ""},
      {0x1234, "/bin/false", "", "", "", ""},
      {-1, "", "", "nobody", "", ""},
      {0x507, std::string(255, 'a'), std::string(255, 'c'), std::string(255, 'u'), ".", std::string(255, 'p')},
  };

  VbsSettings script;
  // The script mixes "\r\n" and "\n" line ends, so a round trip must keep line endings as they are
  // stored.
  script.script = "Sub OnIp\r\n  x = 1\r\nEnd Sub\r\nSub OnFail\nEnd Sub\n";
  // Event 0x100 appears twice, one entry point is empty and 0x9999 is an unknown code; all of them
  // must survive as given.
  script.entries = {{0x100, "OnIp"}, {0x101, "OnFail"}, {0x103, "Never"}, {0x100, ""}, {0x9999, "Unknown"}};
  VbsSettings longScript;
  // Each procedure takes 16 bytes plus its digits, 38890 bytes in all, which is large but well
  // under the 1 << 20 record limit in vbs_view.cpp.
  for (int i = 0; i < 2000; ++i) longScript.script += "Sub P" + std::to_string(i) + "\r\nEnd Sub\r\n";
  longScript.entries = {{0x105, std::string(255, 'e')}};

  // The name of each case comes first, then the ProgID of the view that is given the record.
  return {
      {"SmtpWhole", kSmtpViewProgId, WriteSmtpSettings(smtp)},
      {"SmtpLongestTexts", kSmtpViewProgId, WriteSmtpSettings(longTexts)},
      {"SmtpEmpty", kSmtpViewProgId, WriteSmtpSettings({})},
      {"CmdEntries", kCmdViewProgId, WriteCmdSettings(commands)},
      {"CmdNoEntries", kCmdViewProgId, WriteCmdSettings({})},
      {"VbsScriptAndEntries", kVbsViewProgId, WriteVbsSettings(script)},
      {"VbsLongScript", kVbsViewProgId, WriteVbsSettings(longScript)},
      {"VbsEmpty", kVbsViewProgId, WriteVbsSettings({})},
  };
}

TEST_F(NotificationViews, ARecordTheWorkersCodeWroteComesBackByteForByte) { ExpectRecordsComeBack(RoundTrips()); }

// Chooses an event in the event combo by keyboard, as the administrator does.
void ChooseEvent(plugins::IGView* view, const QString& name) {
  // The event combo has id 208 on both the CMD face and the VBS face.
  auto* events = FaceControl<QComboBox>(view, "208");
  ASSERT_NE(events, nullptr);
  events->setFocus();
  // Home goes to the first event; Down then steps until the name is found or the last item is
  // reached, and the check below fails when the name is missing.
  QTest::keyClick(events, Qt::Key_Home);
  while (events->currentText() != name && events->currentIndex() + 1 < events->count())
    QTest::keyClick(events, Qt::Key_Down);
  ASSERT_EQ(events->currentText(), name);
}

// Each case has a step that drives a new face with keys and clicks, and a check that reads the
// record the face then gives, using the workers' reader.
std::vector<TypedCase> TypedRecords() {
  return {
      {"SmtpWithAuthAndCustomPort", kSmtpViewProgId,
       [](plugins::IGView* view) {
         TypeInto(view, "201", "smtp.example.org");
         TypeInto(view, "202", "velmora");
         TypeInto(view, "203", "p@ss;word");
         TypeInto(view, "204", "from@example.org");
         TypeInto(view, "205", "to@example.org");
         // Ids 216 and 218 are the trace and custom-port check boxes, as the texts checked in
         // smtp_view_test.cpp show.
         Click(view, "216");
         TypeInto(view, "217", "2x5-87");  // only digits get in
         Click(view, "218");
       },
       [](std::span<const uint8_t> record) {
         // The digits of "2x5-87" make the expected port 2587.
         SmtpSettings expected{"smtp.example.org", "velmora", "p@ss;word", "from@example.org", "to@example.org",
                               true, 2587, true};
         SmtpSettings read;
         // The 8 that is expected matches the eight values SmtpSettings is built from here.
         EXPECT_EQ(ReadSmtpSettings(record, read), 8u);
         EXPECT_EQ(read, expected);
         // The bytes must also equal the writer's output, so the face lays out its record exactly
         // as the workers' code does.
         EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.end()), WriteSmtpSettings(expected));
       }},
      {"SmtpDefaultsAndOverlongServer", kSmtpViewProgId,
       [](plugins::IGView* view) { TypeInto(view, "201", QString(300, QLatin1Char('m'))); },
       [](std::span<const uint8_t> record) {
         SmtpSettings read;
         ASSERT_EQ(ReadSmtpSettings(record, read), 8u);
         // 300 letters were typed but only kSmtpMaxText are kept, so the face cuts the server text
         // at that limit.
         EXPECT_EQ(read.server, std::string(kSmtpMaxText, 'm'));
         EXPECT_EQ(read.port, 25);  // the port the face starts with
         EXPECT_FALSE(read.customPort);
         EXPECT_FALSE(read.trace);
       }},
      {"CmdTwoEntries", kCmdViewProgId,
       [](plugins::IGView* view) {
         ChooseEvent(view, "New IP detected");
         auto* application = FaceControl<QComboBox>(view, "212");
         application->setFocus();
         // The application combo is editable; selecting its line edit's text makes the typed path
         // replace the text that was there.
         application->lineEdit()->selectAll();
         QTest::keyClicks(application, "/usr/bin/logger");
         TypeInto(view, "201", "-t velmora \"new address\"");
         Click(view, "209");
         // This event is stored as code 0x507, as the expected entries show.
         ChooseEvent(view, "SMTP check switched to failed");
         application->lineEdit()->selectAll();
         QTest::keyClick(application, Qt::Key_Delete);
         // Only 255 of the 300 letters reach the record, because the application was deleted first
         // and the second entry keeps an empty application.
         TypeInto(view, "201", QString(300, QLatin1Char('x')));
         Click(view, "209");
       },
       [](std::span<const uint8_t> record) {
         const std::vector<CmdEntry> expected = {
             {0x100, "/usr/bin/logger", "-t velmora \"new address\"", "", "", ""},
             {0x507, "", std::string(255, 'x'), "", "", ""},
         };
         EXPECT_EQ(ReadCmdSettings(record), expected);
       }},
      {"VbsBindingsWithoutScript", kVbsViewProgId,
       [](plugins::IGView* view) {
         // The name must match the combo text exactly, including its two blanks; the event is
         // stored as 0x107.
         ChooseEvent(view, "DDNS update  switched to OK");
         TypeInto(view, "202", "OnUpdated");
         Click(view, "209");
         Click(view, "209");  // the same event once more
         ChooseEvent(view, "New version available");
         auto* entryPoint = FaceControl<QLineEdit>(view, "202");
         // With the entry point emptied, Add still stores a binding for "New version available"
         // (0x002), with an empty name.
         entryPoint->clear();
         Click(view, "209");
       },
       [](std::span<const uint8_t> record) {
         const auto read = ReadVbsSettings(record);
         ASSERT_TRUE(read);
         // The script stays empty because the editor was never opened.
         EXPECT_EQ(read->script, "");
         EXPECT_EQ(read->entries,
                   (std::vector<ScriptEntry>{{0x107, "OnUpdated"}, {0x107, "OnUpdated"}, {0x002, ""}}));
       }},
  };
}

TEST_F(NotificationViews, ARecordTypedIntoTheFaceReadsCorrectlyInTheWorkersReader) {
  ExpectTypedRecords(TypedRecords());
}

TEST_F(NotificationViews, EachFaceIsPictured) {
  const SmtpSettings smtp{"mail.example.net", "alerts", "s3cret", "velmora@example.net", "admin@example.net",
                          true, 587, true};
  const std::vector<CmdEntry> commands = {
      {0x100, "/bin/sh", "-c 'logger new address'", "", "", ""},
      {0x105, "/usr/local/bin/page-admin", "--ddns", "ops", ".", "pw"},
      {0x300, "/usr/bin/systemctl", "restart networking", "", "", ""},
  };
  const VbsSettings script{"Sub OnIp\r\nEnd Sub\r\n", {{0x100, "OnIp"}, {0x101, "OnFail"}, {0x307, "OnHttp"}}};
  const RecordCase pictured[] = {
      {"SMTPView", kSmtpViewProgId, WriteSmtpSettings(smtp)},
      {"CMDView", kCmdViewProgId, WriteCmdSettings(commands)},
      {"VBSView", kVbsViewProgId, WriteVbsSettings(script)},
  };
  for (const RecordCase& c : pictured) {
    auto view = Create(c.progId);
    ASSERT_TRUE(view);
    // Give hands the record to the view as the console would, so the picture shows stored settings
    // and not defaults.
    Give(view.Get(), c.record);
    QWidget* face = view_common::ViewFace(view.Get());
    // expandedTo keeps the size hint but widens it to at least 520 pixels; the height stays the
    // hint's, since a height of 0 never wins.
    face->resize(face->sizeHint().expandedTo(QSize(520, 0)));
    // An empty result from SaveScreenshot counts as a failed save.
    EXPECT_FALSE(velmora::testing::SaveScreenshot(face, c.progId).empty()) << c.progId;
  }
}

}  // namespace
}  // namespace velmora::notification
