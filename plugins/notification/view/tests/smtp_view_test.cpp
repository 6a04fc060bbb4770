// The e-mail view: the texts beside its controls, its defaults, the password never shown, a
// record cut short, and the port shown as the unsigned number the record holds.

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include "plugins/notification/notification_classes.h"
#include "plugins/notification/settings/smtp_settings.h"
#include "plugins/notification/view/tests/notification_view_fixture.h"
#include "plugins/view_common/view_activation.h"
#include "testsupport/qt/qt_application.h"

namespace velmora::notification {
namespace {

// The text that names a control: its own (buttons, check boxes) or that of its label.
QString ControlText(plugins::IGView* view, const char* id) {
  QWidget* control = FaceControl<QWidget>(view, id);
  if (!control) return {};
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  for (QLabel* label : view_common::ViewFace(view)->findChildren<QLabel*>()) {
    if (label->buddy() == control) return label->text();
  }
  return {};
}

struct ControlTextCase {
  const char* progId;
  const char* id;
  const char* text;
};

TEST_F(NotificationViews, EveryControlCarriesItsText) {
  const ControlTextCase cases[] = {
      {kSmtpViewProgId, "201", "SMTP Server:"},
      {kSmtpViewProgId, "202", "Username:"},
      {kSmtpViewProgId, "203", "Password:"},
      {kSmtpViewProgId, "204", "From:"},
      {kSmtpViewProgId, "205", "To:"},
      {kSmtpViewProgId, "216", "Error: trace SMTP command - response."},
      {kSmtpViewProgId, "218", "User define SMTP server port (def. 25):"},
      {kCmdViewProgId, "208", "Event:"},
      {kCmdViewProgId, "212", "App. to execute:"},
      {kCmdViewProgId, "201", "Comand line:"},
      {kCmdViewProgId, "202", "Run under:"},
      {kCmdViewProgId, "213", "Run..."},
      {kCmdViewProgId, "209", "Add"},
      {kCmdViewProgId, "210", "Delete"},
      {kVbsViewProgId, "213", "Editor..."},
      {kVbsViewProgId, "208", "Event:"},
      {kVbsViewProgId, "202", "Entry point to call:"},
      {kVbsViewProgId, "209", "Add"},
      {kVbsViewProgId, "210", "Delete"},
  };
  for (const ControlTextCase& c : cases) {
    auto view = Create(c.progId);
    ASSERT_TRUE(view);
    EXPECT_EQ(ControlText(view.Get(), c.id), QString::fromLatin1(c.text)) << c.progId << " " << c.id;
  }
}

TEST_F(NotificationViews, SmtpStartsOnPort25WithoutTraceOrCustomPort) {
  auto view = Create(kSmtpViewProgId);
  ASSERT_TRUE(view);
  EXPECT_EQ(FaceControl<QLineEdit>(view.Get(), "217")->text(), "25");
  EXPECT_FALSE(FaceControl<QCheckBox>(view.Get(), "216")->isChecked());
  EXPECT_FALSE(FaceControl<QCheckBox>(view.Get(), "218")->isChecked());
  for (const char* id : {"201", "202", "203", "204", "205"}) {
    EXPECT_TRUE(FaceControl<QLineEdit>(view.Get(), id)->text().isEmpty()) << id;
  }
}

TEST_F(NotificationViews, SmtpNeverShowsThePassword) {
  auto view = Create(kSmtpViewProgId);
  ASSERT_TRUE(view);
  SmtpSettings s;
  s.user = "alerts";
  s.password = "hunter2";
  Give(view.Get(), WriteSmtpSettings(s));
  auto* password = FaceControl<QLineEdit>(view.Get(), "203");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(password->text(), "hunter2");
  EXPECT_FALSE(password->displayText().contains(QStringLiteral("hunter2")));
  EXPECT_EQ(FaceControl<QLineEdit>(view.Get(), "202")->echoMode(), QLineEdit::Normal);
}

TEST_F(NotificationViews, SmtpRecordCutShortLeavesTheLaterFieldsAsShown) {
  auto view = Create(kSmtpViewProgId);
  ASSERT_TRUE(view);
  SmtpSettings first{"old.example", "u1", "p1", "from@old.example", "to@old.example", true, 2525, true};
  Give(view.Get(), WriteSmtpSettings(first));

  // Only the three texts: server, user, password.
  SmtpSettings second{"new.example", "u2", "p2", "from@new.example", "to@new.example", false, 25, false};
  const std::vector<uint8_t> whole = WriteSmtpSettings(second);
  const size_t threeTexts = 3 * 4 + second.server.size() + second.user.size() + second.password.size();
  Give(view.Get(), std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(threeTexts)));

  const auto stored = Stored(view.Get());
  ASSERT_TRUE(stored);
  SmtpSettings read;
  ASSERT_EQ(ReadSmtpSettings(*stored, read), 8u);
  EXPECT_EQ(read, (SmtpSettings{"new.example", "u2", "p2", "from@old.example", "to@old.example", true, 2525, true}));
}

// A port no server has (stored by an older console, or typed: emptied, 0, over 65535) is shown
// as its unsigned number and never handed on changed: the view names the field and its range and
// gives no record until it is mended.
TEST_F(NotificationViews, SmtpShowsThePortAsAnUnsignedNumberAndGivesNoRecordForAPortOutOfRange) {
  for (const int32_t port : {-1, 0, 70000}) {
    auto view = Create(kSmtpViewProgId);
    ASSERT_TRUE(view);
    SmtpSettings s;
    s.port = port;
    Give(view.Get(), WriteSmtpSettings(s));
    EXPECT_EQ(FaceControl<QLineEdit>(view.Get(), "217")->text(), QString::number(static_cast<uint32_t>(port)));
    EXPECT_FALSE(view_common::FaceComplete(view.Get())) << port;
    // The module shows its own box, over the face.
    const auto boxes = view_common::ViewFace(view.Get())->findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0]->text().contains("\"User define SMTP server port (def. 25):\"")) << boxes[0]->text().toStdString();
    boxes[0]->accept();
    EXPECT_FALSE(Stored(view.Get())) << port;
  }
  auto view = Create(kSmtpViewProgId);
  FaceControl<QLineEdit>(view.Get(), "217")->clear();
  EXPECT_FALSE(Stored(view.Get()));
}

}  // namespace
}  // namespace velmora::notification
