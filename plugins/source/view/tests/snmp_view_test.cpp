// The SNMP view: the three choices of its face are independent groups, and a record's values
// check the buttons they name.

#include <QLineEdit>
#include <QRadioButton>

#include "plugins/source/settings/snmp_settings.h"
#include "plugins/source/source_classes.h"
#include "plugins/source/view/tests/source_view_fixture.h"
#include "testsupport/qt/qt_application.h"

namespace velmora::source {
namespace {

// A fresh view has none of the seven radio buttons of its three groups checked. The record it
// stores still reads back equal to default-constructed SnmpSettings.
TEST_F(SourceViews, SnmpStartsWithNothingChosenAndGivesAnEmptyRecord) {
  auto view = Create(kSnmpViewProgId);
  ASSERT_TRUE(view);
  for (const char* id : {"203", "204", "206", "207", "212", "213", "215"})
    EXPECT_FALSE(FaceControl<QRadioButton>(view.Get(), id)->isChecked()) << id;
  const auto stored = Stored(view.Get());
  ASSERT_TRUE(stored);
  SnmpSettings nothing;
  EXPECT_EQ(ReadSnmpSettings(*stored), nothing);
}

// Clicking byMib last unchecks only byOid, which shares its group. The GETNEXT and by-description
// buttons checked before it stay checked, and the stored record carries the MIB-II mode with the
// description selector.
TEST_F(SourceViews, SnmpMethodRequestAndSelectorAreChosenIndependently) {
  auto view = Create(kSnmpViewProgId);
  ASSERT_TRUE(view);
  auto* byOid = FaceControl<QRadioButton>(view.Get(), "203");
  auto* byMib = FaceControl<QRadioButton>(view.Get(), "204");
  auto* getNext = FaceControl<QRadioButton>(view.Get(), "207");
  auto* byDescription = FaceControl<QRadioButton>(view.Get(), "215");
  byOid->click();
  getNext->click();
  byDescription->click();
  byMib->click();  // leaves the request and the selector as they are
  EXPECT_FALSE(byOid->isChecked());
  EXPECT_TRUE(getNext->isChecked());
  EXPECT_TRUE(byDescription->isChecked());
  // The text of edit 216 reaches the record as its description.
  FaceControl<QLineEdit>(view.Get(), "216")->setText("Dialer1");
  const auto read = ReadSnmpSettings(*Stored(view.Get()));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->mode, kSnmpMib2Lookup);
  EXPECT_EQ(read->selector, kSnmpByDescription);
  EXPECT_EQ(read->description, "Dialer1");
}

TEST_F(SourceViews, SnmpRecordValuesCheckTheirButtonsAndOthersCheckNothing) {
  auto view = Create(kSnmpViewProgId);
  ASSERT_TRUE(view);
  SnmpSettings s;
  s.mode = kSnmpMib2Lookup;
  s.request = kSnmpGetNext;
  s.selector = kSnmpByMac;
  // The edits show what the record holds even where the selector (by MAC) does not use it. Entry
  // number -4 appears as "-4", although typing into that edit lets only digits in.
  s.entryNumber = -4;
  s.oid = ".1.3";
  Give(view.Get(), WriteSnmpSettings(s));
  EXPECT_TRUE(FaceControl<QRadioButton>(view.Get(), "204")->isChecked());
  EXPECT_TRUE(FaceControl<QRadioButton>(view.Get(), "207")->isChecked());
  EXPECT_TRUE(FaceControl<QRadioButton>(view.Get(), "213")->isChecked());
  EXPECT_EQ(FaceControl<QLineEdit>(view.Get(), "210")->text(), "-4");
  EXPECT_EQ(FaceControl<QLineEdit>(view.Get(), "209")->text(), ".1.3");

  // On a second view, values that name no button (mode 7, request 9, selector 0) leave every
  // button unchecked, and no default button is checked in their place.
  auto fresh = Create(kSnmpViewProgId);
  ASSERT_TRUE(fresh);
  SnmpSettings unknown;
  unknown.mode = 7;
  unknown.request = 9;
  unknown.selector = 0;
  Give(fresh.Get(), WriteSnmpSettings(unknown));
  for (const char* id : {"203", "204", "206", "207", "212", "213", "215"})
    EXPECT_FALSE(FaceControl<QRadioButton>(fresh.Get(), id)->isChecked()) << id;
}

}  // namespace
}  // namespace velmora::source
