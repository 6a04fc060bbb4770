// The status lists' columns, words and colours; the version texts; the typed numbers; the log
// file the console writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBrush>
#include <QTreeWidget>

#include "console/configuration/log_file.h"
#include "console/status/item_list_model.h"
#include "console/status/status_list.h"
#include "console/tests/event_pump.h"
#include "console/sheet/version_dialog.h"
#include "console/widgets/number_text.h"
#include "platform/persist/atomic_file.h"
#include "testsupport/temp_root.h"

namespace velmora::tessaly {
namespace {

// The widths for a given list width: at 400 the IP detection list gets 250 + 150, and the DDNS
// list 183 + 108 + 108, which is one pixel short of 400.
TEST(StatusList, ColumnWidthsFollowTheListWidthWhenItIsFirstShown) {
  EXPECT_EQ(ColumnWidths(ColumnSet::kIpDetection, 400), (std::vector<int>{250, 150}));
  EXPECT_EQ(ColumnWidths(ColumnSet::kDdnsAccounts, 400), (std::vector<int>{183, 108, 108}));
  EXPECT_EQ(ColumnWidths(ColumnSet::kNotificationMethods, 400), (std::vector<int>{400}));
  QTreeWidget list;
  CreateColumns(list, ColumnSet::kCheckLink);
  ASSERT_EQ(list.columnCount(), 2);
  EXPECT_EQ(list.headerItem()->text(0), "URL");
  EXPECT_EQ(list.headerItem()->text(1), "Status");
  // The size is set before the list is first shown, so the widths come from the viewport at that
  // show; each column is half the viewport width, one plus 50 and the other minus 50.
  list.resize(320, 200);
  list.show();
  const int width = list.viewport()->width();
  EXPECT_EQ(list.columnWidth(0), width / 2 + 50);
  EXPECT_EQ(list.columnWidth(1), width / 2 - 50);
}

// The rows of a model as a view shows them: found by id, several of one id in list order, the
// index kept right when rows go.
TEST(ItemListModel, RowsAreFoundByIdAndShowTheirTextsColumnTitlesAndColours) {
  struct Item {
    uint32_t id;
  };
  // The lambda gives each row's id, and RowsOf, FirstRowOf and RemoveFirst search by it.
  RecordListModel<Item> model(ColumnSet::kDdnsAccounts, [](const Item& item) { return item.id; });
  EXPECT_EQ(model.columnCount(), 3);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Account name");
  EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter, Qt::AlignHCenter);
  // Id 7 is appended twice. Each row's text is the row count before it was added, so row 1 reads
  // "item 1".
  for (const uint32_t id : {7u, 9u, 7u, 3u}) {
    RecordListModel<Item>::Row row{{id}, {}};
    row.look.SetText(0, QString("item %1").arg(model.rowCount()));
    row.look.background = StatusColour(3);
    model.Append(std::move(row));
  }
  EXPECT_EQ(model.RowsOf(7), (std::vector<int>{0, 2}));
  EXPECT_EQ(model.FirstRowOf(3), 3);
  EXPECT_EQ(model.FirstRowOf(5), -1);
  EXPECT_EQ(model.data(model.index(1, 0), Qt::DisplayRole).toString(), "item 1");
  // A column that was given no text shows an empty string.
  EXPECT_EQ(model.data(model.index(1, 2), Qt::DisplayRole).toString(), "");
  // The row's background applies to every column, so column 1 shows StatusColour(3) too.
  EXPECT_EQ(model.data(model.index(1, 1), Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 0, 175));

  // The first row of an id goes; the rows after it are found at their new places.
  EXPECT_TRUE(model.RemoveFirst(7));
  // Removing an id with no row returns false and leaves the rows as they were.
  EXPECT_FALSE(model.RemoveFirst(5));
  EXPECT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.RowsOf(7), std::vector<int>{1});
  EXPECT_EQ(model.FirstRowOf(3), 2);
  // Texts are fixed when a row is added, so the old row 2 keeps "item 2" at its new place, row 1.
  EXPECT_EQ(model.Text(1, 0), "item 2");
  model.Clear();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_TRUE(model.RowsOf(9).empty());
}

// Status 5 has a word only for checks; 0 and 0xFFFFFFFF have no word for either owner.
TEST(StatusList, WordsAndColoursByStatus) {
  const struct {
    uint32_t status;
    const char* account;
    const char* check;
  } words[] = {{1, "Unknown!", "Unknown!"}, {2, "OK!", "OK!"},  {3, "Error!", "Error!"},
               {4, "Critical!", "Critical!"}, {5, "", "Paused!"}, {0, "", ""}, {0xFFFFFFFF, "", ""}};
  for (const auto& w : words) {
    EXPECT_EQ(StatusWord(w.status, StatusOwner::kAccount), w.account) << w.status;
    EXPECT_EQ(StatusWord(w.status, StatusOwner::kCheck), w.check) << w.status;
  }
  EXPECT_EQ(StatusColour(1), QColor(255, 255, 255));
  EXPECT_EQ(StatusColour(2), QColor(0, 255, 0));
  EXPECT_EQ(StatusColour(3), QColor(255, 0, 175));
  EXPECT_EQ(StatusColour(4), QColor(255, 0, 0));
  // Status 5 has no colour: the result tests false.
  EXPECT_FALSE(StatusColour(5));
}

TEST(VersionTexts, PackedVersionsAndSystemNames) {
  EXPECT_EQ(VersionText(0x10304), "4.3 build 1");
  osversion::OsVersion xp{5, 1, 2600, 2, "Service Pack 2"};
  EXPECT_EQ(SystemName(xp), "Windows XP Service Pack 2");
  xp.text.clear();
  // Without service-pack text the name keeps its trailing space.
  EXPECT_EQ(SystemName(xp), "Windows XP ");
  // For version 6.0 only the given text is shown.
  EXPECT_EQ(SystemName({6, 0, 0, 2, "SP1"}), "SP1");
  EXPECT_EQ(SystemName({4, 10, 0, 1, ""}), "Windows 98 ");
  EXPECT_EQ(SystemName({0, 0, 0, 0, ""}), "Unknown");
  // On the Linux platform the version numbers show in parentheses after the text, as 6.1.0.
  EXPECT_EQ(SystemName({6, 1, 0, osversion::kOsPlatformLinux, "Debian GNU/Linux 12"}),
            "Debian GNU/Linux 12 (Linux 6.1.0)");
}

TEST(NumberText, SignedNumbersFromTheService) {
  EXPECT_EQ(SignedNumber(""), 0);
  EXPECT_EQ(SignedNumber("12"), 12);
  EXPECT_EQ(SignedNumber("-3"), -3);
  // A string with trailing letters gives 0 rather than its leading digits, the same as an empty
  // string, so a caller cannot tell bad text from zero.
  EXPECT_EQ(SignedNumber("12abc"), 0);
  // 0xFFFFFFFF reads as a signed 32-bit value, so it prints as -1, not 4294967295.
  EXPECT_EQ(SignedText(0xFFFFFFFF), "-1");
}

TEST(LogFile, WritesCrLfLinesPrivatelyAndNeverThroughALink) {
  velmora::testing::TempMachineRoot root;
  const QString path = QString::fromStdString(root.path()) + "/VelmoraLog.txt";
  const std::string text = "line one\nline two";
  ASSERT_TRUE(WriteLogFile(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
  // Each "\n" becomes "\r\n", and the text ends without a final line break.
  EXPECT_EQ(persist::ReadTextFile(path.toStdString()), "line one\r\nline two");
  struct stat info {};
  ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const std::string target = root.path() + "/elsewhere";
  const QString link = QString::fromStdString(root.path()) + "/linked.txt";
  // The link points to a file that does not exist. The write fails and must not create that file
  // through the link.
  ASSERT_EQ(::symlink(target.c_str(), link.toLocal8Bit().constData()), 0);
  EXPECT_FALSE(WriteLogFile(link, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
  EXPECT_FALSE(persist::ReadTextFile(target));
}

}  // namespace
}  // namespace velmora::tessaly
