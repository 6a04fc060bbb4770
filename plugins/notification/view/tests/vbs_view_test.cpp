// The script view: the script edited in ScriptEditorDialog (committed and cancelled) and the
// status text that follows it, a record without a script leaving the view's, and bindings
// added, chosen and deleted.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "plugins/notification/notification_classes.h"
#include "plugins/notification/settings/vbs_settings.h"
#include "plugins/notification/view/tests/notification_view_fixture.h"
#include "testsupport/qt/qt_application.h"
#include "testsupport/qt/screenshot.h"

namespace velmora::notification {
namespace {

// These texts must match those StatusText in vbs_view.cpp returns.
constexpr const char* kEmpty = "[VBScript file buffer: EMPTY]";
constexpr const char* kHasData = "[VBScript file buffer: HAS DATA]";

// Each test starts with a new VBS view whose face is shown, and with its status label, binding
// list and any open editor held for the test.
class VbsViewTest : public NotificationViews {
 protected:
  void SetUp() override {
    NotificationViews::SetUp();
    view = Create(kVbsViewProgId);
    ASSERT_TRUE(view);
    // A shown face lets OpenDialog find a visible dialog and gives the list real geometry for the
    // mouse clicks.
    face = ShowFace(view.Get(), QSize(560, 400));
    status = FaceControl<QLabel>(view.Get(), "214");
    list = FaceControl<QTreeWidget>(view.Get(), "211");
  }

  // The stored record must parse; if it does not, value() throws std::bad_optional_access.
  VbsSettings Settings() { return ReadVbsSettings(*Stored(view.Get())).value(); }

  // Opens the editor with "Editor...".
  QPlainTextEdit* OpenEditor() {
    FaceControl<QPushButton>(view.Get(), "213")->click();
    // The dialog is found by its id "115" and must be visible; the script text box inside it has
    // id "201".
    editor = OpenDialog(view.Get(), "115");
    EXPECT_NE(editor, nullptr);
    if (!editor) return nullptr;
    EXPECT_EQ(editor->windowTitle(), "VBScript editor");
    return editor->findChild<QPlainTextEdit*>(QStringLiteral("201"));
  }

  void Close(QDialogButtonBox::StandardButton button) {
    ClickDialogButton(editor, button);
    EXPECT_FALSE(editor->isVisible());
    // Pending events are run after the button, before the caller checks the status and the record.
    velmora::testing::ProcessEvents();
  }

  com::ComPtr<plugins::IGView> view;
  QWidget* face = nullptr;
  QLabel* status = nullptr;
  QTreeWidget* list = nullptr;
  QDialog* editor = nullptr;
};

TEST_F(VbsViewTest, TheEditorCommitsTheWholeTextAndCancelChangesNothing) {
  EXPECT_EQ(status->text(), kEmpty);
  QPlainTextEdit* text = OpenEditor();
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->toPlainText().isEmpty());
  QTest::keyClicks(text, "Sub OnIp");
  // Return puts "\n" into the text, so the script becomes "Sub OnIp\nEnd Sub", with no line end at
  // the close.
  QTest::keyClick(text, Qt::Key_Return);
  QTest::keyClicks(text, "End Sub");
  Close(QDialogButtonBox::Ok);
  EXPECT_EQ(status->text(), kHasData);
  EXPECT_EQ(Settings().script, "Sub OnIp\nEnd Sub");

  // Opened again it shows the script; edits then Cancel leave it.
  text = OpenEditor();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->toPlainText(), "Sub OnIp\nEnd Sub");
  text->selectAll();
  QTest::keyClick(text, Qt::Key_Delete);
  Close(QDialogButtonBox::Cancel);
  EXPECT_EQ(Settings().script, "Sub OnIp\nEnd Sub");
  EXPECT_EQ(status->text(), kHasData);

  // OK on an emptied editor empties the script.
  text = OpenEditor();
  ASSERT_NE(text, nullptr);
  text->selectAll();
  QTest::keyClick(text, Qt::Key_Delete);
  Close(QDialogButtonBox::Ok);
  EXPECT_EQ(status->text(), kEmpty);
  EXPECT_EQ(Settings().script, "");
}

TEST_F(VbsViewTest, OkOnAnUnchangedEditorKeepsTheScriptsBytes) {
  // The script has "\r\n" ends, non-ASCII UTF-8 bytes and a trailing blank line; OK on the
  // untouched text must give these bytes back unchanged.
  const std::string script = "Sub A\r\n  x = \"caf\xC3\xA9\"\r\nEnd Sub\r\n\r\n";
  Give(view.Get(), WriteVbsSettings({script, {}}));
  ASSERT_NE(OpenEditor(), nullptr);
  Close(QDialogButtonBox::Ok);
  EXPECT_EQ(Settings().script, script);
}

TEST_F(VbsViewTest, ARecordWithoutAScriptKeepsTheViewsScriptAndAddsItsEntries) {
  Give(view.Get(), WriteVbsSettings({"Sub A\r\nEnd Sub\r\n", {{0x100, "A"}}}));
  EXPECT_EQ(status->text(), kHasData);
  // The second record has an empty script, so the view keeps its own script and adds these entries
  // after the one already held.
  Give(view.Get(), WriteVbsSettings({"", {{0x101, "B"}, {0x001, "Hidden"}}}));
  const VbsSettings s = Settings();
  EXPECT_EQ(s.script, "Sub A\r\nEnd Sub\r\n");
  EXPECT_EQ(s.entries, (std::vector<ScriptEntry>{{0x100, "A"}, {0x101, "B"}, {0x001, "Hidden"}}));
  EXPECT_EQ(list->topLevelItem(2)->text(0), "");  // "Unknown alert" is never shown
  EXPECT_EQ(list->topLevelItem(2)->text(1), "Hidden");
  EXPECT_EQ(status->text(), kHasData);

  // A record that ends inside its script changes nothing.
  std::vector<uint8_t> cut = WriteVbsSettings({"Sub C\nEnd Sub\n", {{0x105, "C"}}});
  // Six bytes end inside the script, so ReadVbsSettings fails and DataToFace returns before
  // changing anything.
  cut.resize(6);
  Give(view.Get(), cut);
  EXPECT_EQ(Settings(), s);
}

TEST_F(VbsViewTest, ClickingABindingShowsItAndDeleteRemovesIt) {
  EXPECT_EQ(list->headerItem()->text(0), "Event");
  EXPECT_EQ(list->headerItem()->text(1), "Entry point");
  // The widths come from the columns vbs_view.cpp declares; a 500-pixel viewport, for example,
  // gives 230 and 270.
  const int w = list->viewport()->width();
  EXPECT_EQ(list->columnWidth(0), w / 2 - 20);
  EXPECT_EQ(list->columnWidth(1), w / 2 + 20);

  Give(view.Get(), WriteVbsSettings({"Sub A\nEnd Sub\n", {{0x100, "OnIp"}, {0x305, "OnHttp"}}}));
  auto* events = FaceControl<QComboBox>(view.Get(), "208");
  auto* entryPoint = FaceControl<QLineEdit>(view.Get(), "202");
  const QRect second = list->visualItemRect(list->topLevelItem(1));
  // A click on the second row makes onRowClicked show that binding; code 0x305 appears in the
  // combo as "HTTP check OK".
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_EQ(events->currentText(), "HTTP check OK");
  EXPECT_EQ(entryPoint->text(), "OnHttp");

  // Delete removes the clicked row and, through onDeleted, the entry at the same index.
  FaceControl<QPushButton>(view.Get(), "210")->click();
  EXPECT_EQ(Settings().entries, (std::vector<ScriptEntry>{{0x100, "OnIp"}}));
  EXPECT_EQ(list->topLevelItemCount(), 1);
  // Without a chosen event, Add adds nothing.
  events->setCurrentIndex(-1);
  FaceControl<QPushButton>(view.Get(), "209")->click();
  EXPECT_EQ(list->topLevelItemCount(), 1);
}

TEST_F(VbsViewTest, TheEditorIsPictured) {
  const std::string script = "' Runs when the address changes.\r\nSub OnIp\r\n  Dim x\r\n  x = 1\r\nEnd Sub\r\n";
  Give(view.Get(), WriteVbsSettings({script, {{0x100, "OnIp"}}}));
  ASSERT_NE(OpenEditor(), nullptr);
  EXPECT_FALSE(velmora::testing::SaveScreenshot(editor, "Notification.VBSView.ScriptEditorDialog").empty());
  Close(QDialogButtonBox::Cancel);
}

}  // namespace
}  // namespace velmora::notification
