// The local-interface view: the interface list it asks its host for, keeping and choosing
// interfaces by their MAC texts, "add if missing" for interfaces without a physical address, and
// the filter's default.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "plugins/source/settings/local_settings.h"
#include "plugins/source/source_classes.h"
#include "plugins/source/view/tests/source_view_fixture.h"
#include "testsupport/qt/qt_application.h"

namespace velmora::source {
namespace {

QStringList Entries(const QComboBox* list) {
  QStringList texts;
  for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
  return texts;
}

TEST_F(SourceViews, LocalStartsWithTheFirstAddressModeAndTheOpenFilter) {
  auto view = Create(kLocalProgId);
  ASSERT_TRUE(view);
  EXPECT_TRUE(FaceControl<QRadioButton>(view.Get(), "203")->isChecked());
  EXPECT_EQ(FaceControl<QLineEdit>(view.Get(), "205")->text(), "*.*.*.*");
  EXPECT_EQ(FaceControl<QComboBox>(view.Get(), "217")->count(), 0);  // no host, no list

  // A record without a filter leaves the face's filter, which GetData then stores.
  LocalSettings noFilter;
  noFilter.mode = kLocalFilteredAddress;
  Give(view.Get(), WriteLocalSettings(noFilter));
  const auto stored = Stored(view.Get());
  ASSERT_TRUE(stored);
  const auto read = ReadLocalSettings(*stored);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->filter, "*.*.*.*");
  EXPECT_EQ(read->mode, kLocalFilteredAddress);
}

TEST_F(SourceViews, LocalAsksItsHostForTheInterfacesAndChoosesTheKeptOnes) {
  auto view = Create(kLocalProgId);
  ASSERT_TRUE(view);
  LocalSettings kept;
  kept.primaryMac = "0011AABBCCDD";
  kept.useSecondary = true;
  kept.secondaryMac = "5254000A0B0C";
  kept.filter = "10.*";
  Give(view.Get(), WriteLocalSettings(kept));

  InterfaceListHost host;
  ASSERT_EQ(view_common::AttachHost(view.Get(), &host), com::S_OK);
  EXPECT_EQ(host.requests, 1);
  auto* primary = FaceControl<QComboBox>(view.Get(), "217");
  auto* secondary = FaceControl<QComboBox>(view.Get(), "221");
  // The primary list in the service's order, the secondary one sorted without regard to case.
  EXPECT_EQ(Entries(primary), (QStringList{"[ETHERNET] eth0", "[LOOPBACK] lo", "[ETHERNET] Eth1"}));
  EXPECT_EQ(Entries(secondary), (QStringList{"[ETHERNET] eth0", "[ETHERNET] Eth1", "[LOOPBACK] lo"}));
  EXPECT_EQ(primary->currentText(), "[ETHERNET] Eth1");
  EXPECT_EQ(secondary->currentText(), "[ETHERNET] eth0");

  // Choosing another interface changes the record; the list arriving again keeps the choice.
  primary->setCurrentIndex(0);
  const auto stored = Stored(view.Get());
  ASSERT_TRUE(stored);
  EXPECT_EQ(ReadLocalSettings(*stored)->primaryMac, "5254000A0B0C");
  com::ComPtr<view_common::IViewWindow> window;
  ASSERT_EQ(view->QueryInterface(view_common::IViewWindow::kIid, window.PutVoid()), com::S_OK);
  window->PutInterfaceList("wlan0\nnew0\tAA\n\n");
  EXPECT_EQ(Entries(primary), (QStringList{"wlan0", "new0"}));
  EXPECT_EQ(primary->currentIndex(), -1);  // the kept MAC is not listed any more
  // A line without a tab is its own MAC text.
  primary->setCurrentIndex(0);
  EXPECT_EQ(ReadLocalSettings(*Stored(view.Get()))->primaryMac, "wlan0");
}

// A machine with 40 000 interfaces: both lists fill at once (one by one, the sorted one took
// minutes), the secondary sorted, and the kept interfaces chosen.
TEST_F(SourceViews, LocalTakesAListOfFortyThousandInterfacesWhole) {
  auto view = Create(kLocalProgId);
  ASSERT_TRUE(view);
  LocalSettings kept;
  kept.primaryMac = "000000001234";
  kept.useSecondary = true;
  kept.secondaryMac = "000000000007";
  Give(view.Get(), WriteLocalSettings(kept));
  std::string list;
  char line[64];
  for (int i = 0; i < 40000; ++i) {
    std::snprintf(line, sizeof line, "[ETHERNET] if%05d\t%012X\n", 39999 - i, 39999 - i);
    list += line;
  }
  com::ComPtr<view_common::IViewWindow> window;
  ASSERT_EQ(view->QueryInterface(view_common::IViewWindow::kIid, window.PutVoid()), com::S_OK);
  window->PutInterfaceList(list);
  auto* primary = FaceControl<QComboBox>(view.Get(), "217");
  auto* secondary = FaceControl<QComboBox>(view.Get(), "221");
  ASSERT_EQ(primary->count(), 40000);
  ASSERT_EQ(secondary->count(), 40000);
  EXPECT_EQ(primary->itemText(0), "[ETHERNET] if39999");
  EXPECT_EQ(secondary->itemText(0), "[ETHERNET] if00000");
  EXPECT_EQ(secondary->itemText(39999), "[ETHERNET] if39999");
  EXPECT_EQ(primary->currentText(), "[ETHERNET] if04660");
  EXPECT_EQ(secondary->currentText(), "[ETHERNET] if00007");
}

TEST_F(SourceViews, LocalWithoutAnAnswerKeepsItsInterfacesAndStillGivesTheRecord) {
  auto view = Create(kLocalProgId);
  ASSERT_TRUE(view);
  InterfaceListHost silent;
  silent.answer = false;
  view_common::AttachHost(view.Get(), &silent);
  LocalSettings kept;
  kept.primaryMac = "0011AABBCCDD";
  kept.filter = "*.*.*.*";
  const auto record = WriteLocalSettings(kept);
  Give(view.Get(), record);
  EXPECT_EQ(Stored(view.Get()), record);
}

TEST_F(SourceViews, LocalChoosingAnInterfaceWithoutPhysicalAddressClearsAndDisablesAddIfMissing) {
  auto view = Create(kLocalProgId);
  ASSERT_TRUE(view);
  InterfaceListHost host;
  view_common::AttachHost(view.Get(), &host);
  auto* primary = FaceControl<QComboBox>(view.Get(), "217");
  auto* secondary = FaceControl<QComboBox>(view.Get(), "221");
  auto* useSecondary = FaceControl<QCheckBox>(view.Get(), "220");
  auto* addIfMissing = FaceControl<QCheckBox>(view.Get(), "211");
  addIfMissing->setChecked(true);

  // Keyboard choices, as the administrator makes them: eth0, then lo ("00").
  primary->setFocus();
  QTest::keyClick(primary, Qt::Key_Down);
  EXPECT_EQ(primary->currentText(), "[ETHERNET] eth0");
  EXPECT_TRUE(addIfMissing->isEnabled());
  EXPECT_TRUE(addIfMissing->isChecked());
  QTest::keyClick(primary, Qt::Key_Down);
  EXPECT_EQ(primary->currentText(), "[LOOPBACK] lo");
  EXPECT_FALSE(addIfMissing->isEnabled());
  EXPECT_FALSE(addIfMissing->isChecked());
  QTest::keyClick(primary, Qt::Key_Down);
  EXPECT_TRUE(addIfMissing->isEnabled());

  // A secondary interface without a physical address counts only while it is used.
  secondary->setFocus();
  QTest::keyClick(secondary, Qt::Key_End);
  EXPECT_EQ(secondary->currentText(), "[LOOPBACK] lo");
  EXPECT_TRUE(addIfMissing->isEnabled());
  useSecondary->click();
  EXPECT_FALSE(addIfMissing->isEnabled());
  useSecondary->click();
  EXPECT_TRUE(addIfMissing->isEnabled());
}

}  // namespace
}  // namespace velmora::source
