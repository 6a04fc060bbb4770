// The generic GnuDIP view's "Configure..." dialogs: they show the view's server, port and URL,
// "OK" hands the edited values to the view, which shows and stores them, and "Cancel" changes
// nothing.

#include <functional>
#include <optional>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "plugins/brantix/settings/gnudip_settings.h"
#include "testsupport/qt/view_module_test.h"
#include "testsupport/qt/qt_application.h"
#include "testsupport/qt/screenshot.h"

namespace velmora::brantix {
namespace {

using velmora::testing::FaceControl;

// Fixture whose SetUp creates one generic GnuDIP view from BrantixView.so for each test, so every
// test starts from that view's initial state. Its helpers find the view's and the dialogs'
// controls by object name, which is the control's numeric id as text.
class GnuDipDialogs : public velmora::testing::ViewModuleTest {
 protected:
  GnuDipDialogs() : ViewModuleTest("BrantixView.so") {}

  void SetUp() override {
    ViewModuleTest::SetUp();
    // ASSERT_TRUE in SetUp ends the test before its body runs, so no test body sees a null view.
    view = Create("Brantix.GenGnuDIPView");
    ASSERT_TRUE(view);
  }

  // Clicks a "Configure..." button and lets `answer` work the modal dialog it opens; false when
  // no dialog opened.
  bool Configure(const char* button, const std::function<void(QDialog*)>& answer) {
    // The zero-delay timer can only fire from an event loop. When the click opens a modal dialog,
    // that dialog's own loop runs the timer while the dialog is the active modal widget, so
    // `opened` is already set when click() returns.
    bool opened = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      // If the active modal widget is not a QDialog, `answer` is not called and Configure returns
      // false.
      if (!dialog) return;
      opened = true;
      answer(dialog);
    });
    FaceControl<QPushButton>(view.Get(), button)->click();
    return opened;
  }

  static void Type(QDialog* dialog, const char* id, const QString& text) {
    auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(id));
    // A failed ASSERT in a void helper returns only from the helper. The failure is recorded, but
    // the caller's lambda goes on.
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(text);
  }
  static QString Shown(QDialog* dialog, const char* id) {
    auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(id));
    return edit ? edit->text() : QStringLiteral("<none>");
  }
  // In these tests "1" is the button that accepts the edits and "2" the one that cancels them.
  static void Press(QDialog* dialog, const char* id) {
    auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
  }

  // Reads a label on the view's face: "217" holds the server and port line, "218" the update URL
  // line.
  QString Line(const char* id) { return FaceControl<QLabel>(view.Get(), id)->text(); }

  GenGnuDipSettings StoredSettings() {
    const auto record = Stored(view.Get());
    // EXPECT rather than ASSERT, so a missing or unreadable record is reported and default
    // settings are returned for the caller's checks.
    EXPECT_TRUE(record);
    const auto settings = record ? plugins::ReadSettingsRecord<GenGnuDipSettings>(*record) : std::nullopt;
    EXPECT_TRUE(settings);
    return settings.value_or(GenGnuDipSettings{});
  }

  com::ComPtr<plugins::IGView> view;
};

TEST_F(GnuDipDialogs, TheServerDialogShowsTheViewsServerAndOkHandsTheEditedOneBack) {
  GenGnuDipSettings given;
  given.server = "gnudip.example";
  given.port = 3495;
  Give(view.Get(), plugins::WriteSettingsRecord(given));
  EXPECT_EQ(Line("217"), "Server: gnudip.example Port: 3495");

  // A port is taken as typed or refused: the dialog stays open with a box naming the field,
  // and Cancel then leaves the view as it was.
  struct Case {
    const char* typedPort;
    std::optional<uint16_t> port;
  };
  // 40000 and the upper bound 65535 are accepted. 70000 is above 65535, 0 is below 1, and an empty
  // field is no number, so those three are refused.
  for (const Case& c : {Case{"40000", 40000}, Case{"65535", 65535}, Case{"70000", std::nullopt},
                        Case{"0", std::nullopt}, Case{"", std::nullopt}}) {
    SCOPED_TRACE(c.typedPort);
    // The module shows its own boxes, over the dialog.
    QStringList boxes;
    QString shownServer, shownPort;
    bool stayedOpen = false;
    // Taken anew in each pass because accepted cases change the stored values: after the 40000
    // case, the 65535 case expects the dialog to show 40000.
    const GenGnuDipSettings before = StoredSettings();
    const QString lineBefore = Line("217");
    ASSERT_TRUE(Configure("204", [&](QDialog* dialog) {
      EXPECT_EQ(dialog->windowTitle(), "Configuration");
      shownServer = Shown(dialog, "201");
      shownPort = Shown(dialog, "202");
      Type(dialog, "201", "other.example");
      Type(dialog, "202", c.typedPort);
      Press(dialog, "1");
      // Read right after OK: an accepted dialog is closed by now, a refused one is still visible.
      stayedOpen = dialog->isVisible();
      // Only visible message boxes that are children of the dialog are collected, and each is
      // accepted so the dialog can be worked further.
      for (QMessageBox* box : dialog->findChildren<QMessageBox*>()) {
        if (!box->isVisible()) continue;
        boxes << box->text();
        box->accept();
      }
      if (stayedOpen) {
        // A refused port stays in the field as typed. Cancel then closes the dialog, so the
        // button's click() can return.
        EXPECT_EQ(Shown(dialog, "202"), c.typedPort);
        Press(dialog, "2");
      }
    }));
    // The dialog opened showing the stored values, before this pass typed anything.
    EXPECT_EQ(shownServer.toStdString(), before.server);
    EXPECT_EQ(shownPort, QString::number(before.port));
    const GenGnuDipSettings stored = StoredSettings();
    if (!c.port) {
      EXPECT_TRUE(stayedOpen);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_TRUE(boxes[0].contains("\"Server update port:\"")) << boxes[0].toStdString();
      EXPECT_TRUE(boxes[0].contains("from 1 to 65535")) << boxes[0].toStdString();
      EXPECT_EQ(Line("217"), lineBefore);
      EXPECT_EQ(stored.server, before.server);
      EXPECT_EQ(stored.port, before.port);
      continue;
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Line("217"), QStringLiteral("Server: other.example Port: %1").arg(*c.port));
    EXPECT_EQ(stored.server, "other.example");
    EXPECT_EQ(stored.port, *c.port);
  }
}

TEST_F(GnuDipDialogs, CancelLeavesServerAndUrlAsTheyWere) {
  // The first two dialogs set known values with OK; the stored record is then the baseline that
  // both cancelled dialogs must leave untouched.
  ASSERT_TRUE(Configure("204", [](QDialog* dialog) {
    Type(dialog, "201", "kept.example");
    Type(dialog, "202", "3495");
    Press(dialog, "1");
  }));
  ASSERT_TRUE(Configure("205", [](QDialog* dialog) {
    Type(dialog, "201", "http://kept.example/gdipupdt.cgi");
    Press(dialog, "1");
  }));
  const auto before = Stored(view.Get());

  ASSERT_TRUE(Configure("204", [](QDialog* dialog) {
    Type(dialog, "201", "lost.example");
    Type(dialog, "202", "1");
    Press(dialog, "2");
  }));
  ASSERT_TRUE(Configure("205", [](QDialog* dialog) {
    Type(dialog, "201", "http://lost.example/");
    Press(dialog, "2");
  }));
  // Compares the whole stored record, so no field may change on Cancel.
  EXPECT_EQ(Stored(view.Get()), before);
  EXPECT_EQ(Line("217"), "Server: kept.example Port: 3495");
  EXPECT_EQ(Line("218"), "Update URL: http://kept.example/gdipupdt.cgi");
}

TEST_F(GnuDipDialogs, TheUrlDialogShowsTheViewsUrlAndOkHandsTheWholeEditedOneBack) {
  GenGnuDipSettings given;
  given.connection = kGnuDipOverHttp;
  given.url = "http://old.example/cgi";
  Give(view.Get(), plugins::WriteSettingsRecord(given));
  EXPECT_EQ(Line("218"), "Update URL: http://old.example/cgi");

  // 22 characters of prefix plus 300 'u' make 322, which checks the URL is neither cut in the
  // label nor in the record.
  const std::string longUrl = "http://gnudip.example/" + std::string(300, 'u');
  QString shown;
  ASSERT_TRUE(Configure("205", [&](QDialog* dialog) {
    shown = Shown(dialog, "201");
    Type(dialog, "201", QString::fromStdString(longUrl));
    Press(dialog, "1");
  }));
  EXPECT_EQ(shown, "http://old.example/cgi");
  EXPECT_EQ(Line("218"), QString::fromStdString("Update URL: " + longUrl));
  const GenGnuDipSettings stored = StoredSettings();
  EXPECT_EQ(stored.url, longUrl);
  // Editing only the URL leaves the connection type as it was given.
  EXPECT_EQ(stored.connection, kGnuDipOverHttp);
}

TEST_F(GnuDipDialogs, ARecordWithoutServerOrUrlKeepsTheViews) {
  ASSERT_TRUE(Configure("204", [](QDialog* dialog) {
    Type(dialog, "201", "kept.example");
    Type(dialog, "202", "3495");
    Press(dialog, "1");
  }));
  GenGnuDipSettings empty;
  empty.port = 80;
  // A record with an empty server but port 80: the view keeps its own server and takes the port.
  Give(view.Get(), plugins::WriteSettingsRecord(empty));
  const GenGnuDipSettings stored = StoredSettings();
  EXPECT_EQ(stored.server, "kept.example");
  EXPECT_EQ(stored.port, 80);
  EXPECT_EQ(Line("217"), "Server: kept.example Port: 80");
}

TEST_F(GnuDipDialogs, BothDialogsArePictured) {
  GenGnuDipSettings given;
  given.server = "gnudip.example";
  given.port = 3495;
  given.url = "http://gnudip.example/cgi-bin/gdipupdt.cgi";
  Give(view.Get(), plugins::WriteSettingsRecord(given));
  for (const auto& [button, name] : {std::pair{"204", "Brantix.GnuDipServerDialog"},
                                     std::pair{"205", "Brantix.GnuDipUrlDialog"}}) {
    std::string path;
    // `name = name` is needed because C++17 lambdas cannot capture a structured binding directly.
    ASSERT_TRUE(Configure(button, [&, name = name](QDialog* dialog) {
      path = velmora::testing::SaveScreenshot(dialog, name);
      // Cancel after the screenshot, so picturing a dialog changes nothing.
      Press(dialog, "2");
    }));
    EXPECT_FALSE(path.empty()) << name;
  }
}

}  // namespace
}  // namespace velmora::brantix
