// The host-list handlers: what "Add", "Delete" and a selection do, the caseless order, and the
// list as a record field.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "plugins/view_common/host_list.h"
#include "testsupport/qt/qt_application.h"

namespace velmora::view_common {
namespace {

// Members are built in declaration order, so the four widgets exist before `hosts` is given their
// addresses, and `hosts` is destroyed before them.
struct HostListFace {
  explicit HostListFace(ListOrder order = ListOrder::Caseless) : hosts(&edit, &add, &remove, &list, order) {}
  // Fills the edit and clicks "Add", as a user would.
  void Add(const QString& text) {
    edit.setText(text);
    add.click();
  }
  QStringList Shown() const {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) texts << list.item(i)->text();
    return texts;
  }
  QLineEdit edit;
  QPushButton add;
  QPushButton remove;
  QListWidget list;
  HostList hosts;
};

TEST(HostList, AddKeepsCaselessOrderAllowsDuplicatesAndIgnoresAnEmptyEdit) {
  HostListFace face;
  face.Add("bravo.example");
  face.Add("");
  face.Add("Alpha.example");
  face.Add("charlie.example");
  face.Add("bravo.example");
  // The second "bravo.example" lands next to the first rather than being dropped.
  EXPECT_EQ(face.Shown(), (QStringList{"Alpha.example", "bravo.example", "bravo.example", "charlie.example"}));
  EXPECT_TRUE(face.edit.text().isEmpty());  // the added text leaves the edit
}

TEST(HostList, AnUnsortedListKeepsTheOrderOfAdding) {
  HostListFace face(ListOrder::AsAdded);
  face.Add("b");
  face.Add("A");
  EXPECT_EQ(face.Shown(), (QStringList{"b", "A"}));
}

TEST(HostList, SelectionFillsTheEditAndDeleteRemovesOnlyTheSelectedItem) {
  HostListFace face;
  face.Add("one");
  face.Add("two");
  face.remove.click();  // nothing selected
  EXPECT_EQ(face.list.count(), 2);
  // Selecting row 1, which is "two", copies that text into the edit.
  face.list.setCurrentRow(1);
  EXPECT_EQ(face.edit.text(), "two");
  face.remove.click();
  EXPECT_EQ(face.Shown(), QStringList{"one"});
}

TEST(HostList, AnEditOf300CharactersAddsItsFirst255) {
  HostListFace face;
  face.Add(QString(300, QLatin1Char('h')));
  // ASSERT so that item(0) below is never read from an empty list.
  ASSERT_EQ(face.list.count(), 1);
  EXPECT_EQ(face.list.item(0)->text().size(), 255);
}

TEST(HostList, RecordFieldListsItemsInOrderAndReadingAddsToWhatIsListed) {
  HostListFace face;
  plugins::SettingsWriter empty;
  face.hosts.Write(empty, plugins::TextForm::WithZero);
  EXPECT_EQ(empty.Take(), (std::vector<uint8_t>{0, 0, 0, 0}));  // a count of 0 and no texts

  face.Add("zulu");
  plugins::SettingsWriter w;
  // The record lists "b" before "A"; reading merges both into the caseless order around the
  // existing "zulu".
  w.List({"b", "A"}, plugins::TextForm::WithZero);
  const auto record = w.Take();
  plugins::SettingsReader r(record);
  ASSERT_TRUE(face.hosts.Read(r, plugins::TextForm::WithZero));
  EXPECT_EQ(face.Shown(), (QStringList{"A", "b", "zulu"}));

  plugins::SettingsWriter out;
  // Compared with a writer given the same items and form, so the test checks order and form
  // without spelling out the bytes.
  face.hosts.Write(out, plugins::TextForm::WithoutZero);
  plugins::SettingsWriter expected;
  expected.List({"A", "b", "zulu"}, plugins::TextForm::WithoutZero);
  EXPECT_EQ(out.Take(), expected.Take());
}

}  // namespace
}  // namespace velmora::view_common
