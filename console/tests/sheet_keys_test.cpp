// The keys of the console's window on a shown sheet: Return in a field of any page keeps the
// console open with what was typed; OK, Cancel, Escape and the window's close ask before changes
// a page has not saved are lost; Ctrl+Tab and Ctrl+Shift+Tab change pages from any control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "console/tests/dialog_driving.h"
#include "console/tests/pages_on_a_peer.h"
#include "console/ha/standby_page.h"
#include "console/setup/console_settings_file.h"
#include "console/setup/setup_settings.h"
#include "platform/registry/hive.h"
#include "plugins/view_common/tab_chain.h"
#include "testsupport/build_paths.h"
#include "testsupport/qt/screenshot.h"

namespace velmora::tessaly {
namespace {

using namespace testing;
using view_common::BoxAnswer;
using view_common::BoxButtons;

class SheetKeys : public PagesOnAPeer {
 protected:
  // The Setup page connects to its saved connection once the sheet is shown: to port 1, where
  // nothing answers, so that the test knows when that attempt is over.
  void BeforePages() override {
    registry::Hive hive;
    WriteSetupSettings(hive, {{"127.0.0.1", "1"}}, 0, false, "");
    ASSERT_TRUE(SaveConsoleSettings(root.path() + "/tessaly.reg", hive));
  }

  void SetUp() override {
    PagesOnAPeer::SetUp();
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    ASSERT_TRUE(PumpUntil([&] { return sheet.ConnectionText().contains("port 1:"); })) << sheet.ConnectionText().toStdString();
    ASSERT_NO_FATAL_FAILURE(ConnectToPeer());  // back to the peer
  }

  void ShowPage(const QString& title) {
    for (int i = 0; i < sheet.Tabs().count(); ++i) {
      if (sheet.Tabs().tabText(i) == title) sheet.Tabs().setCurrentIndex(i);
    }
  }

  // Types `text` into the Configuration page's retry limit as the administrator would.
  QLineEdit* EditRetryLimit(const QString& text) {
    ShowPage("Configuration");
    auto* edit = config->findChild<QLineEdit*>("1017");
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    return edit;
  }
};

TEST_F(SheetKeys, ReturnInAFieldOfEveryPageLeavesTheConsoleOpenWithTheTypedText) {
  Boxes boxes(BoxAnswer::kNo);
  int fields = 0;
  for (int i = 0; i < sheet.Tabs().count(); ++i) {
    sheet.Tabs().setCurrentIndex(i);
    QWidget* page = sheet.Tabs().widget(i);
    // The page's first control, and its first field that takes typing when it has one.
    QWidget* target = nullptr;
    for (QWidget* control : view_common::ControlsInLayoutOrder(page)) {
      auto* edit = qobject_cast<QLineEdit*>(control);
      if (edit && !edit->isReadOnly() && edit->isEnabled()) {
        target = edit;
        break;
      }
      if (!target) target = control;
    }
    ASSERT_TRUE(target) << sheet.Tabs().tabText(i).toStdString();
    target->setFocus();
    auto* edit = qobject_cast<QLineEdit*>(target);
    if (edit) {
      edit->clear();
      QTest::keyClicks(edit, "42");
      ++fields;
    }
    QTest::keyClick(target, Qt::Key_Return);
    QTest::keyClick(target, Qt::Key_Enter);
    EXPECT_TRUE(sheet.isVisible()) << sheet.Tabs().tabText(i).toStdString();
    if (edit) {
      EXPECT_EQ(edit->text(), "42") << sheet.Tabs().tabText(i).toStdString();
    }
  }
  EXPECT_GE(fields, 4);  // Setup, Active, Standby, Configuration
  // Nothing asked: Return closes nothing, so it asks nothing either.
  EXPECT_TRUE(boxes.seen.empty());
}

TEST_F(SheetKeys, ClosingWithAnUnsavedEditAsksAndNoKeepsTheConsoleOpen) {
  Boxes boxes(BoxAnswer::kNo);
  QLineEdit* edit = EditRetryLimit("7");
  QTest::keyClick(edit, Qt::Key_Escape);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].buttons, BoxButtons::kYesNo);
  EXPECT_TRUE(boxes.seen[0].defaultNo);
  EXPECT_TRUE(boxes.seen[0].text.contains("\"Configuration\"")) << boxes.seen[0].text.toStdString();
  EXPECT_TRUE(sheet.isVisible());
  EXPECT_EQ(edit->text(), "7");
  sheet.findChild<QPushButton*>("Cancel")->click();
  sheet.findChild<QPushButton*>("OK")->click();
  sheet.close();
  EXPECT_EQ(boxes.seen.size(), 4u);
  EXPECT_TRUE(sheet.isVisible());
  EXPECT_EQ(sheet.PagesWithUnsavedEdits(), QStringList{"Configuration"});

  // Yes discards the edits and closes.
  boxes.answer = BoxAnswer::kYes;
  sheet.findChild<QPushButton*>("OK")->click();
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST_F(SheetKeys, SavedOrReshownPagesCloseWithoutAsking) {
  Boxes boxes;
  EditRetryLimit("7");
  ASSERT_EQ(sheet.PagesWithUnsavedEdits(), QStringList{"Configuration"});
  // A Save that refuses a field keeps the edits unsaved.
  config->findChild<QLineEdit*>("1010")->setText("0");
  config->Save();
  EXPECT_EQ(sheet.PagesWithUnsavedEdits(), QStringList{"Configuration"});
  config->findChild<QLineEdit*>("1010")->setText("10240");
  config->Save();
  EXPECT_TRUE(sheet.PagesWithUnsavedEdits().isEmpty());

  // A checked event is the page's own until Save; the service's mask shown again replaces it.
  ShowPage("Notification");
  auto* events = Find<QTreeWidget>(sheet, "NotificationPage", "1008");
  ASSERT_TRUE(events && events->topLevelItemCount() > 0);
  events->topLevelItem(0)->setCheckState(0, Qt::Checked);
  EXPECT_EQ(sheet.PagesWithUnsavedEdits(), QStringList{"Notification"});
  Answer(wire::MSG_EVENT_MASK, Bytes(10, 0));
  EXPECT_TRUE(sheet.PagesWithUnsavedEdits().isEmpty());

  const size_t before = boxes.seen.size();
  sheet.findChild<QPushButton*>("Cancel")->click();
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_EQ(boxes.seen.size(), before);
}

TEST_F(SheetKeys, CtrlTabChangesPagesFromAnyControlAlsoADropDown) {
  sheet.Tabs().setCurrentIndex(0);
  auto* connections = sheet.Tabs().widget(0)->findChild<QComboBox*>();
  ASSERT_TRUE(connections);
  connections->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return connections->hasFocus(); }));
  QTest::keyClick(connections, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(sheet.Tabs().currentIndex(), 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(sheet.Tabs().currentIndex(), 0);
  // Round the ends.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(sheet.Tabs().currentIndex(), sheet.Tabs().count() - 1);
  auto* retry = config->findChild<QLineEdit*>("1017");
  ShowPage("Configuration");
  retry->setFocus();
  QTest::keyClick(retry, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(sheet.Tabs().currentIndex(), 0);
}

// The box that is open now, if any.
QMessageBox* OpenBox() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) return box;
  }
  return nullptr;
}

// A picture of the whole screen when there is a real one (under X), else of the box alone.
void Picture(QMessageBox& box, const std::string& name) {
  EXPECT_FALSE(velmora::testing::SaveScreenshot(&box, name).empty());
  if (QGuiApplication::platformName() != "xcb") return;
  QTest::qWait(200);  // the window manager-less X server draws the box
  const QString folder = QString::fromStdString(velmora::testing::BuildDir() + "/screenshots");
  QDir().mkpath(folder);
  EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/" + QString::fromStdString(name) +
                                                                   "-screen.png"));
}

// The refusals as the administrator sees them: real boxes over the sheet (on an X screen of
// 1024 x 768 when run there), and the question when the window is closed with an unsaved edit.
TEST_F(SheetKeys, RefusalsAndTheQuestionAsTheAdministratorSeesThem) {
  const struct {
    const char* name;
    const char* page;
    const char* id;
    const char* typed;
  } cases[] = {{"RefusedLogLimit", "Configuration", "1010", "0"},
               {"RefusedRetryLimit", "Configuration", "1017", "12345678901234567890"},
               {"RefusedStandbyPort", "Standby", "1002", "108767"}};
  // The service's values as a login shows them, so that each case's field is the one refused.
  Answer(wire::MSG_VERSION_CHECK_DAYS, U32s({10}));
  Answer(wire::MSG_LOG_LIMIT, U32s({10240}));
  Answer(wire::MSG_RETRY_LIMIT, U32s({1}));
  for (const auto& c : cases) {
    ShowPage(c.page);
    QWidget* page = sheet.Tabs().currentWidget();
    auto* edit = page->findChild<QLineEdit*>(c.id);
    const QString shown = edit->text();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, c.typed);
    page->findChild<QPushButton*>("1001")->click();
    ASSERT_TRUE(PumpUntil([] { return OpenBox() != nullptr; })) << c.name;
    QMessageBox* box = OpenBox();
    EXPECT_TRUE(box->text().contains(c.typed)) << box->text().toStdString();
    Picture(*box, std::string("Refusal-") + c.name);
    box->accept();
    EXPECT_EQ(edit->text(), c.typed);
    EXPECT_TRUE(sheet.isVisible());
    edit->setText(shown);  // the next case's field is the one refused
  }
  // The question waits for its answer: answered No from the event loop, after its picture.
  bool asked = false;
  QTimer::singleShot(100, [&] {
    ASSERT_TRUE(PumpUntil([] { return OpenBox() != nullptr; }));
    QMessageBox* box = OpenBox();
    asked = box->text().contains("not saved");
    Picture(*box, "UnsavedEditsQuestion");
    box->button(QMessageBox::No)->click();
  });
  sheet.close();
  EXPECT_TRUE(asked);
  EXPECT_TRUE(sheet.isVisible());
}

}  // namespace
}  // namespace velmora::tessaly
