// The command view: the events it offers, entries added, shown, chosen and deleted, the account
// each entry takes, and ImpersonateUserDialog committed, refused and cancelled.

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "plugins/common/event_table.h"
#include "plugins/notification/notification_classes.h"
#include "plugins/notification/settings/cmd_settings.h"
#include "plugins/notification/view/impersonate_user_dialog.h"
#include "plugins/notification/view/tests/notification_view_fixture.h"
#include "testsupport/qt/qt_application.h"
#include "testsupport/qt/screenshot.h"

namespace velmora::notification {
namespace {

// The texts of one column, top row first.
QStringList Column(const QTreeWidget* list, int column) {
  QStringList texts;
  for (int i = 0; i < list->topLevelItemCount(); ++i) texts << list->topLevelItem(i)->text(column);
  return texts;
}

// The texts of the combo's items, in order.
QStringList Items(const QComboBox* combo) {
  QStringList texts;
  for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
  return texts;
}

// Clicks a list row where the administrator would, on a face that is shown.
void ClickRow(QTreeWidget* list, int row) {
  // An empty rect means the row is not laid out, and a click there would miss it.
  const QRect rect = list->visualItemRect(list->topLevelItem(row));
  ASSERT_FALSE(rect.isEmpty()) << row;
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

class CmdViewTest : public NotificationViews {
 protected:
  // Each test starts with a fresh view whose face is shown.
  void SetUp() override {
    NotificationViews::SetUp();
    Open();
  }

  // A new view, its face shown, as a dialog hosting it shows it.
  void Open() {
    // The control ids: 208 is the event combo, 212 the application combo, 201 the command line,
    // 202 the read-only run-under edit and 211 the list.
    view = Create(kCmdViewProgId);
    ASSERT_TRUE(view);
    face = ShowFace(view.Get(), QSize(640, 420));
    events = FaceControl<QComboBox>(view.Get(), "208");
    application = FaceControl<QComboBox>(view.Get(), "212");
    commandLine = FaceControl<QLineEdit>(view.Get(), "201");
    runUnder = FaceControl<QLineEdit>(view.Get(), "202");
    list = FaceControl<QTreeWidget>(view.Get(), "211");
  }

  // Decodes what the view stores as a command record, so the tests see the entries themselves,
  // passwords included.
  std::vector<CmdEntry> Entries() { return ReadCmdSettings(*Stored(view.Get())); }

  // Opens ImpersonateUserDialog with "Run...".
  QDialog* OpenRunAs() {
    // Button 213 opens the dialog, which is then found by its id 114.
    FaceControl<QPushButton>(view.Get(), "213")->click();
    return OpenDialog(view.Get(), "114");
  }

  com::ComPtr<plugins::IGView> view;
  QWidget* face = nullptr;
  QComboBox* events = nullptr;
  QComboBox* application = nullptr;
  QLineEdit* commandLine = nullptr;
  QLineEdit* runUnder = nullptr;
  QTreeWidget* list = nullptr;
};

TEST_F(CmdViewTest, StartsWithTheShownEventsNoneChosenAndTheLocalAccount) {
  QStringList shown;
  for (const auto& row : plugins::kEventTable) {
    if (row.shown) shown << QString::fromLatin1(row.name.data(), static_cast<qsizetype>(row.name.size()));
  }
  EXPECT_EQ(Items(events), shown);
  // Every shown row of the event table is offered in table order, with its code as item data: "New
  // IP detected" carries 0x100.
  EXPECT_EQ(events->count(), 35);
  EXPECT_EQ(events->currentIndex(), -1);
  EXPECT_EQ(events->itemData(events->findText("New IP detected")).toInt(), 0x100);
  // The application combo offers kOfferedApplications and also takes typed programs.
  EXPECT_EQ(Items(application), (QStringList{"/bin/sh", "/usr/bin/editor"}));
  EXPECT_TRUE(application->isEditable());
  EXPECT_EQ(runUnder->text(), "Local System Account");
  EXPECT_TRUE(runUnder->isReadOnly());

  EXPECT_EQ(list->headerItem()->text(0), "Event");
  EXPECT_EQ(list->headerItem()->text(1), "Application");
  EXPECT_EQ(list->headerItem()->text(2), "Cmd. line");
  EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
  const int w = list->viewport()->width();
  // The widths follow the shares: a 600-pixel viewport gives 175, 210 and 215.
  EXPECT_EQ(list->columnWidth(0), w / 3 - 25);
  EXPECT_EQ(list->columnWidth(1), w / 3 + 10);
  EXPECT_EQ(list->columnWidth(2), w / 3 + 15);

  // Without a chosen event, Add adds nothing.
  commandLine->setText("x");
  // Add is button 209; with no event chosen it adds neither a row nor an entry, even with a
  // command line typed.
  FaceControl<QPushButton>(view.Get(), "209")->click();
  EXPECT_EQ(list->topLevelItemCount(), 0);
  EXPECT_TRUE(Entries().empty());
}

TEST_F(CmdViewTest, SetDataAppendsEntriesAndTheLastEntrysAccountBecomesCurrent) {
  // The second SetData appends, so the list ends with three rows.
  Give(view.Get(), WriteCmdSettings({{0x100, "/bin/sh", "-c true", "", "", ""}}));
  Give(view.Get(), WriteCmdSettings({{0x102, "/never/shown", "a", "ops", "corp", "pw1"},
                                     {0x4242, "", "b", "svc", "", "pw2"}}));
  // Codes 0x102 and 0x4242 name no shown row, so their event column is empty.
  EXPECT_EQ(Column(list, 0), (QStringList{"New IP detected", "", ""}));
  EXPECT_EQ(Column(list, 1), (QStringList{"/bin/sh", "/never/shown", ""}));
  EXPECT_EQ(Column(list, 2), (QStringList{"-c true", "a", "b"}));
  EXPECT_EQ(runUnder->text(), "./svc");  // no domain stored: shown as "."

  // The next entry added takes that account.
  events->setCurrentIndex(events->findText("DDNS update OK"));
  // The new entry takes the current account as stored, domain still empty, since only the display
  // shows "."; its application and command line come from the empty controls.
  FaceControl<QPushButton>(view.Get(), "209")->click();
  const auto entries = Entries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[3], (CmdEntry{0x106, "", "", "svc", "", "pw2"}));
  // No password reaches a column.
  for (int column = 0; column < 3; ++column) {
    for (const QString& text : Column(list, column)) EXPECT_FALSE(text.contains("pw")) << text.toStdString();
  }
}

TEST_F(CmdViewTest, ClickingARowShowsItsEntryAndDeleteRemovesTheFirstSelected) {
  Give(view.Get(), WriteCmdSettings({{0x101, "/opt/tools/alarm", "--loud", "ops", "corp", "pw"},
                                     {0x1234, "", "orphan", "", "", ""},
                                     {0x100, "/bin/sh", "-c date", "", "", ""}}));
  // Row 0 holds an application not offered and an account with a domain.
  ClickRow(list, 0);
  EXPECT_EQ(events->currentText(), "IP detection failed");
  EXPECT_EQ(application->currentText(), "/opt/tools/alarm");
  // A clicked row's application that is not yet offered is added to the combo.
  EXPECT_EQ(Items(application), (QStringList{"/bin/sh", "/usr/bin/editor", "/opt/tools/alarm"}));
  EXPECT_EQ(commandLine->text(), "--loud");
  EXPECT_EQ(runUnder->text(), "corp/ops");

  ClickRow(list, 1);  // an event no shown row names: no choice
  EXPECT_EQ(events->currentIndex(), -1);
  // An empty application leaves the combo's text empty, and an empty user shows as the local
  // account.
  EXPECT_EQ(application->currentText(), "");
  EXPECT_EQ(commandLine->text(), "orphan");
  EXPECT_EQ(runUnder->text(), "Local System Account");

  ClickRow(list, 0);  // the application is listed once
  EXPECT_EQ(application->count(), 3);

  // Rows 2 and 1 selected: row 1 goes, with its entry.
  list->clearSelection();
  // Selected in reverse order, to show that Delete takes the lowest row index, not the first one
  // selected.
  list->topLevelItem(2)->setSelected(true);
  list->topLevelItem(1)->setSelected(true);
  FaceControl<QPushButton>(view.Get(), "210")->click();
  // Row 1, the orphan, is gone, and the stored entries follow the rows that remain.
  EXPECT_EQ(Column(list, 2), (QStringList{"--loud", "-c date"}));
  const auto entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].commandLine, "--loud");
  EXPECT_EQ(entries[1].commandLine, "-c date");

  // Nothing selected: Delete does nothing.
  list->clearSelection();
  FaceControl<QPushButton>(view.Get(), "210")->click();
  EXPECT_EQ(list->topLevelItemCount(), 2);
}

// One run of the dialog: the account it opens with, what is typed, the button pressed, and the
// outcome.
struct RunAsCase {
  const char* name;
  RunAsAccount before;                 // the current account when "Run..." is clicked
  const char* user;                    // typed (null: left as the dialog opened)
  const char* domain;
  const char* password;
  const char* confirm;
  QDialogButtonBox::StandardButton button;
  bool staysOpen;
  RunAsAccount after;
  const char* runUnder;
};

TEST_F(CmdViewTest, ImpersonateUserDialogCommitsRefusesAndCancels) {
  // PasswordsDiffer is refused, then cancelled; EmptyUserDropsDomainAndPassword shows a mismatch
  // ignored once the user is empty; OkAsOpened types nothing.
  const RunAsCase cases[] = {
      {"NewUserWithoutDomain", {}, "ops", "", "s3cret", "s3cret", QDialogButtonBox::Ok, false,
       {"ops", ".", "s3cret"}, "./ops"},
      {"UserAndDomain", {}, "ops", "corp", "pw", "pw", QDialogButtonBox::Ok, false, {"ops", "corp", "pw"},
       "corp/ops"},
      {"PasswordsDiffer", {}, "ops", "corp", "one", "two", QDialogButtonBox::Ok, true, {}, "Local System Account"},
      {"EmptyUserDropsDomainAndPassword", {"ops", "corp", "pw"}, "", "corp", "a", "b", QDialogButtonBox::Ok, false,
       {}, "Local System Account"},
      {"CancelKeepsTheAccount", {"ops", "corp", "pw"}, "other", "", "x", "x", QDialogButtonBox::Cancel, false,
       {"ops", "corp", "pw"}, "corp/ops"},
      {"OkAsOpened", {"ops", "corp", "pw"}, nullptr, nullptr, nullptr, nullptr, QDialogButtonBox::Ok, false,
       {"ops", "corp", "pw"}, "corp/ops"},
  };
  for (const RunAsCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh view per case, so no account carries over from the case before.
    Open();
    // The current account comes from an entry of a record, as SetData makes it.
    CmdEntry carrier{0x100, "", "", c.before.user, c.before.domain, c.before.password};
    Give(view.Get(), WriteCmdSettings({carrier}));

    QDialog* dialog = OpenRunAs();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Impersonate user");
    // The dialog's edits are found by their ids as object names.
    auto edit = [&](const char* id) { return dialog->findChild<QLineEdit*>(QString::fromLatin1(id)); };
    // It opens with the current account; both passwords are hidden.
    EXPECT_EQ(edit("201")->text().toStdString(), c.before.user);
    EXPECT_EQ(edit("202")->text().toStdString(), c.before.domain);
    EXPECT_EQ(edit("203")->text().toStdString(), c.before.password);
    EXPECT_EQ(edit("204")->text().toStdString(), c.before.password);
    EXPECT_EQ(edit("203")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit("204")->echoMode(), QLineEdit::Password);
    // Each edit is cleared first, so the typed text replaces the prefilled one.
    if (c.user) {
      const std::pair<const char*, const char*> typed[] = {
          {"201", c.user}, {"202", c.domain}, {"203", c.password}, {"204", c.confirm}};
      for (const auto& [id, text] : typed) {
        edit(id)->clear();
        QTest::keyClicks(edit(id), QString::fromLatin1(text));
      }
    }
    ClickDialogButton(dialog, c.button);
    EXPECT_EQ(dialog->isVisible(), c.staysOpen);
    // A dialog left open by a refused OK is closed with Cancel, so each case ends with none open.
    if (c.staysOpen) ClickDialogButton(dialog, QDialogButtonBox::Cancel);
    EXPECT_FALSE(dialog->isVisible());
    // Pending events run before the check that the view no longer finds dialog 114.
    velmora::testing::ProcessEvents();
    EXPECT_EQ(OpenDialog(view.Get(), "114"), nullptr);

    EXPECT_EQ(runUnder->text(), c.runUnder);
    // The next entry takes the account the dialog left.
    events->setCurrentIndex(0);
    FaceControl<QPushButton>(view.Get(), "209")->click();
    const auto entries = Entries();
    ASSERT_FALSE(entries.empty());
    const CmdEntry& added = entries.back();
    // The added entry carries the account the dialog took, or the carrier's when nothing was
    // taken.
    EXPECT_EQ((RunAsAccount{added.user, added.domain, added.password}), c.after);
  }
}

TEST_F(CmdViewTest, TheDialogIsPictured) {
  // An entry with user "ops" and no domain, so the dialog opens with its edits prefilled.
  Give(view.Get(), WriteCmdSettings({{0x100, "/bin/sh", "-c true", "ops", "", "pw"}}));
  QDialog* dialog = OpenRunAs();
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(velmora::testing::SaveScreenshot(dialog, "Notification.CMDView.ImpersonateUserDialog").empty());
  // Cancel closes it without changing the account.
  ClickDialogButton(dialog, QDialogButtonBox::Cancel);
}

}  // namespace
}  // namespace velmora::notification
