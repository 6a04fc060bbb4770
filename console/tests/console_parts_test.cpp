// The status lists' columns, words and colours; the version texts; the typed numbers; the log
// file the console writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTreeWidget>

#include "console/configuration/log_file.h"
#include "console/status/status_list.h"
#include "console/tests/event_pump.h"
#include "console/sheet/version_dialog.h"
#include "console/widgets/number_text.h"
#include "platform/persist/atomic_file.h"
#include "testsupport/temp_root.h"

namespace velmora::tessaly {
namespace {

TEST(StatusList, ColumnWidthsFollowTheListWidth) {
  EXPECT_EQ(ColumnWidths(ColumnSet::kIpDetection, 400), (std::vector<int>{250, 150}));
  EXPECT_EQ(ColumnWidths(ColumnSet::kDdnsAccounts, 400), (std::vector<int>{183, 108, 108}));
  EXPECT_EQ(ColumnWidths(ColumnSet::kNotificationMethods, 400), (std::vector<int>{400}));
  QTreeWidget list;
  CreateColumns(list, ColumnSet::kCheckLink, 300);
  ASSERT_EQ(list.columnCount(), 2);
  EXPECT_EQ(list.headerItem()->text(0), "URL");
  EXPECT_EQ(list.headerItem()->text(1), "Status");
  EXPECT_EQ(list.columnWidth(0), 200);
  EXPECT_EQ(list.columnWidth(1), 100);
}

TEST(StatusList, WordsAndColoursByStatus) {
  QTreeWidget list;
  CreateColumns(list, ColumnSet::kDdnsAccounts, 400);
  QTreeWidgetItem row(&list, QStringList{"host", "DynDns", "OK!"});
  EXPECT_TRUE(ShowStatus(row, 2, 3, StatusOwner::kAccount));
  EXPECT_EQ(row.text(2), "Error!");
  EXPECT_FALSE(ShowStatus(row, 2, kStatusPaused, StatusOwner::kAccount));  // no word for accounts
  EXPECT_EQ(row.text(2), "Error!");
  EXPECT_TRUE(ShowStatus(row, 2, kStatusPaused, StatusOwner::kCheck));
  EXPECT_EQ(row.text(2), "Paused!");
  EXPECT_EQ(StatusWord(4, StatusOwner::kCheck), "Critical!");
  EXPECT_EQ(StatusWord(0, StatusOwner::kCheck), "");
  EXPECT_EQ(StatusColour(3), QColor(255, 0, 175));
  EXPECT_EQ(StatusColour(4), QColor(255, 0, 0));
  EXPECT_EQ(StatusColour(2), QColor(0, 255, 0));
  EXPECT_FALSE(StatusColour(5));
  ColourRow(row, StatusColour(3));
  EXPECT_EQ(row.background(1).color(), QColor(255, 0, 175));
}

TEST(VersionTexts, PackedVersionsAndSystemNames) {
  EXPECT_EQ(VersionText(0x10304), "4.3 build 1");
  osversion::OsVersion xp{5, 1, 2600, 2, "Service Pack 2"};
  EXPECT_EQ(SystemName(xp), "Windows XP Service Pack 2");
  xp.text.clear();
  EXPECT_EQ(SystemName(xp), "Windows XP ");
  EXPECT_EQ(SystemName({6, 0, 0, 2, "SP1"}), "SP1");
  EXPECT_EQ(SystemName({4, 10, 0, 1, ""}), "Windows 98 ");
  EXPECT_EQ(SystemName({0, 0, 0, 0, ""}), "Unknown");
  EXPECT_EQ(SystemName({6, 1, 0, osversion::kOsPlatformLinux, "Debian GNU/Linux 12"}),
            "Debian GNU/Linux 12 (Linux 6.1.0)");
}

TEST(NumberText, SignedNumbersAndPorts) {
  EXPECT_EQ(SignedNumber(""), 0);
  EXPECT_EQ(SignedNumber("12"), 12);
  EXPECT_EQ(SignedNumber("-3"), -3);
  EXPECT_EQ(SignedNumber("12abc"), 0);
  EXPECT_EQ(LeadingPort("42555"), 42555);
  EXPECT_EQ(LeadingPort("80x"), 80);
  EXPECT_EQ(LeadingPort("port"), 0);
  EXPECT_EQ(SignedText(0xFFFFFFFF), "-1");
}

TEST(LogFile, WritesCrLfLinesPrivatelyAndNeverThroughALink) {
  velmora::testing::TempMachineRoot root;
  const QString path = QString::fromStdString(root.path()) + "/VelmoraLog.txt";
  const std::string text = "line one\nline two";
  ASSERT_TRUE(WriteLogFile(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
  EXPECT_EQ(persist::ReadTextFile(path.toStdString()), "line one\r\nline two");
  struct stat info {};
  ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const std::string target = root.path() + "/elsewhere";
  const QString link = QString::fromStdString(root.path()) + "/linked.txt";
  ASSERT_EQ(::symlink(target.c_str(), link.toLocal8Bit().constData()), 0);
  EXPECT_FALSE(WriteLogFile(link, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
  EXPECT_FALSE(persist::ReadTextFile(target));
}

}  // namespace
}  // namespace velmora::tessaly
