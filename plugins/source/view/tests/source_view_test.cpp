// The three views of the Source library as the console meets them: what each says of itself,
// records the workers' code wrote coming back unchanged, records typed into the faces read by the
// workers' code, and a picture of each face.

#include <arpa/inet.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "plugins/source/settings/local_settings.h"
#include "plugins/source/settings/remote_settings.h"
#include "plugins/source/settings/snmp_settings.h"
#include "plugins/source/source_classes.h"
#include "plugins/source/view/tests/source_view_fixture.h"
#include "testsupport/qt/qt_application.h"
#include "testsupport/qt/screenshot.h"

namespace velmora::source {
namespace {

// The resource numbers 102, 106 and 110 in the last column are the ones kClasses in
// source_view_module.cpp gives each view.
const velmora::testing::ViewClassFacts kDescriptions[] = {
    {kRemoteProgId, kRemoteClsid, kIRemoteIid, "Remote IP Detection", 1, 600, "SourceView.so, 102"},
    {kLocalProgId, kLocalClsid, kILocalIid, "Local IP Detection", 2, 60, "SourceView.so, 106"},
    {kSnmpViewProgId, kSnmpViewClsid, kISnmpViewIid, "SNMP IP Detection", 3, 60, "SourceView.so, 110"},
};

TEST_F(SourceViews, EachViewIsRegisteredAsAControlAndDescribesItself) {
  for (const auto& d : kDescriptions) velmora::testing::ExpectViewClass(d);
}

// Gives the address as the s_addr of an in_addr, in network byte order, which is how the local
// records are compared. Because a is zero-initialised, a text inet_pton does not parse yields 0.
uint32_t Address(const char* dotted) {
  in_addr a{};
  ::inet_pton(AF_INET, dotted, &a);
  return a.s_addr;
}

using velmora::testing::RecordCase;
using Typed = velmora::testing::CheckedTypedCase;

// Each record is written by the workers' own writers. Remote row 7 follows the last page, row 6,
// so it names no page, yet it must still come back unchanged.
std::vector<RecordCase> RoundTrips() {
  LocalSettings filtered;
  filtered.mode = kLocalFilteredAddress;
  filtered.primaryMac = "0011AABBCCDD";
  filtered.filter = "192.168.*.*";
  LocalSettings fixed;
  fixed.mode = kLocalFixedAddress;
  fixed.fixedAddress = Address("203.0.113.7");
  fixed.fixedMask = Address("255.255.255.0");
  fixed.addIfMissing = true;
  fixed.useSecondary = true;
  // "00" is the MAC text of the loopback line in InterfaceListHost's list, an interface without a
  // physical address; the record keeps it alongside addIfMissing.
  fixed.primaryMac = "00";
  fixed.secondaryMac = "5254000A0B0C";
  fixed.filter = "10.*";

  SnmpSettings byOid;
  byOid.agent = "192.0.2.1:1161";
  byOid.community = "public";
  byOid.oid = ".1.3.6.1.2.1.4.20.1.1";
  byOid.request = kSnmpGetNext;
  SnmpSettings byEntry;
  byEntry.agent = "router.example";
  byEntry.community = "c0mmunity";
  byEntry.mode = kSnmpMib2Lookup;
  byEntry.selector = kSnmpByEntryNumber;
  byEntry.entryNumber = 2;
  // byMac copies byEntry and zeroes entryNumber, and byDescription clears mac. Each record thus
  // holds only the field its own selector uses, as the face writes it (see the case at 570).
  SnmpSettings byMac = byEntry;
  byMac.selector = kSnmpByMac;
  byMac.entryNumber = 0;
  byMac.mac = "0011AABBCCDD";
  SnmpSettings byDescription = byMac;
  byDescription.selector = kSnmpByDescription;
  byDescription.mac.clear();
  byDescription.description = "Dialer1";

  return {
      {"RemoteFirstPage", kRemoteProgId, WriteRemoteSettings(0)},
      {"RemoteLastPage", kRemoteProgId, WriteRemoteSettings(6)},
      {"RemoteRowWithoutPage", kRemoteProgId, WriteRemoteSettings(7)},
      {"LocalFiltered", kLocalProgId, WriteLocalSettings(filtered)},
      {"LocalFixed", kLocalProgId, WriteLocalSettings(fixed)},
      {"SnmpByOid", kSnmpViewProgId, WriteSnmpSettings(byOid)},
      {"SnmpByEntryNumber", kSnmpViewProgId, WriteSnmpSettings(byEntry)},
      {"SnmpByMac", kSnmpViewProgId, WriteSnmpSettings(byMac)},
      {"SnmpByDescription", kSnmpViewProgId, WriteSnmpSettings(byDescription)},
  };
}

TEST_F(SourceViews, ARecordTheWorkersCodeWroteComesBackByteForByte) {
  ExpectRecordsComeBack(RoundTrips());
}

// selectAll makes the typed text replace what the edit held rather than join it. keyClicks sends
// key by key, so the edit filters input the way it does for a user, as the case at 569 relies on.
void TypeInto(plugins::IGView* view, const char* id, const char* text) {
  auto* edit = FaceControl<QLineEdit>(view, id);
  ASSERT_NE(edit, nullptr) << id;
  edit->selectAll();
  QTest::keyClicks(edit, QString::fromLatin1(text));
}

// click() toggles the button and emits its signals, so the face reacts as it would to a mouse
// click.
void Click(plugins::IGView* view, const char* id) {
  auto* button = FaceControl<QAbstractButton>(view, id);
  ASSERT_NE(button, nullptr) << id;
  button->click();
}

// Each case drives a face, and the record the view then stores is read with the workers' readers,
// not the views' code.
std::vector<Typed> TypedRecords() {
  return {
      {"RemoteChosenPage", kRemoteProgId,
       [](plugins::IGView* view) { FaceControl<QListWidget>(view, "201")->setCurrentRow(4); },
       [](std::span<const uint8_t> record) {
         EXPECT_EQ(ReadRemoteSettings(record), std::optional<int16_t>(4));
         // A remote record is the 2-byte row id and nothing else.
         EXPECT_EQ(record.size(), 2u);
       }},
      {"LocalFixedAddress", kLocalProgId,
       [](plugins::IGView* view) {
         // Button 206 picks the fixed-address mode, and box 211 is add-if-missing, the same box
         // the local view test names.
         Click(view, "206");
         TypeInto(view, "218", "198.51.100.20");
         TypeInto(view, "219", "255.255.255.255");
         Click(view, "211");
         TypeInto(view, "205", "198.51.*.*");
       },
       [](std::span<const uint8_t> record) {
         const auto s = ReadLocalSettings(record);
         ASSERT_TRUE(s);
         EXPECT_EQ(s->mode, kLocalFixedAddress);
         EXPECT_EQ(s->fixedAddress, Address("198.51.100.20"));
         EXPECT_EQ(s->fixedMask, Address("255.255.255.255"));
         EXPECT_TRUE(s->addIfMissing);
         // Stays false because box 220 (use secondary) is never clicked.
         EXPECT_FALSE(s->useSecondary);
         EXPECT_EQ(s->filter, "198.51.*.*");
         // The record is a fixed part followed by the filter text, so "198.51.*.*" adds 10 bytes
         // to kLocalRecordFixedSize.
         EXPECT_EQ(record.size(), kLocalRecordFixedSize + s->filter.size());
       }},
      {"SnmpOidWithoutLeadingDot", kSnmpViewProgId,
       [](plugins::IGView* view) {
         TypeInto(view, "205", "192.0.2.254");
         TypeInto(view, "208", "private");
         Click(view, "203");
         // The OID is typed without a leading dot, yet the record holds it with one (see 560).
         TypeInto(view, "209", "1.3.6.1.2.1.4.20.1.1");
         Click(view, "207");
       },
       [](std::span<const uint8_t> record) {
         SnmpSettings expected;
         expected.agent = "192.0.2.254";
         expected.community = "private";
         expected.oid = ".1.3.6.1.2.1.4.20.1.1";
         expected.request = kSnmpGetNext;
         EXPECT_EQ(ReadSnmpSettings(record), expected);
       }},
      {"SnmpInterfaceByEntryNumber", kSnmpViewProgId,
       [](plugins::IGView* view) {
         TypeInto(view, "205", "gw.example");
         Click(view, "204");
         Click(view, "212");
         // Only the digits 3, 1 and 2 are kept, so the entry number becomes 312.
         TypeInto(view, "210", "-3x12");  // only digits get in
         TypeInto(view, "214", "0011AABBCCDD");  // not the chosen selector: left out
       },
       [](std::span<const uint8_t> record) {
         SnmpSettings expected;
         expected.agent = "gw.example";
         expected.mode = kSnmpMib2Lookup;
         expected.selector = kSnmpByEntryNumber;
         expected.entryNumber = 312;
         EXPECT_EQ(ReadSnmpSettings(record), expected);
       }},
  };
}

TEST_F(SourceViews, ARecordTypedIntoTheFaceReadsCorrectlyInTheWorkersReader) {
  ExpectTypedRecords(TypedRecords());
}

// Only three cases are pictured, one per view. The host is attached before the record is given so
// that the local face's interface lists are filled.
TEST_F(SourceViews, EachFaceIsPictured) {
  for (const RecordCase& c : RoundTrips()) {
    const std::string name = c.name;
    if (name != "RemoteLastPage" && name != "LocalFixed" && name != "SnmpByOid") continue;
    auto view = Create(c.progId);
    ASSERT_TRUE(view);
    InterfaceListHost host;
    view_common::AttachHost(view.Get(), &host);
    Give(view.Get(), c.record);
    QWidget* face = view_common::ViewFace(view.Get());
    const std::string path = velmora::testing::SaveScreenshot(face, c.progId);
    // An empty path counts as the picture not being saved.
    EXPECT_FALSE(path.empty()) << c.progId;
  }
}

}  // namespace
}  // namespace velmora::source
