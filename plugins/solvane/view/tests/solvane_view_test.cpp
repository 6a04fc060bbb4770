// The eight views of the Solvane library as the console meets them: what each says of itself,
// records the workers' code wrote coming back unchanged, records typed into the faces read by
// the workers' code, and a picture of each face.

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include "plugins/solvane/settings/http_provider_settings.h"
#include "plugins/solvane/settings/line_provider_settings.h"
#include "plugins/solvane/solvane_classes.h"
#include "testsupport/qt/view_module_test.h"
#include "testsupport/qt/qt_application.h"

namespace velmora::solvane {
namespace {

using plugins::WriteSettingsRecord;
using velmora::testing::ChooseStep;
using velmora::testing::ClickStep;
using velmora::testing::RecordCase;
using velmora::testing::TypedCase;
using velmora::testing::TypeStep;
using velmora::testing::FaceControl;

// Each test loads SolvaneView.so by file name and creates the views by prog id.
class SolvaneViews : public velmora::testing::ViewModuleTest {
 protected:
  SolvaneViews() : ViewModuleTest("SolvaneView.so") {}
};

// Each row gives the prog id, class id, interface id, shown name, plug-in id and the
// "SolvaneView.so, N" string, where N is the number in that view's kClasses row. The plug-in ids
// run from 23 to 30 in provider order. The second member is the id of the edit whose text is
// hidden, and nullptr for BLRF and DtDNS, which have none.
const velmora::testing::ExpectedView kDescriptions[] = {
    {{"Solvane.BLRFView", kBLRFViewClsid, kIBLRFViewIid, "BLRF", 23, 0, "SolvaneView.so, 106"}, nullptr},
    {{"Solvane.WWDNSView", kWWDNSViewClsid, kIWWDNSViewIid, "WorldWideDNS", 24, 0, "SolvaneView.so, 103"}, "202"},
    {{"Solvane.DtDNS", kDtDNSClsid, kIDtDNSIid, "DtDNS", 25, 0, "SolvaneView.so, 118"}, nullptr},
    {{"Solvane.StaticClingView", kStaticClingViewClsid, kIStaticClingViewIid, "StaticCling", 26, 0,
      "SolvaneView.so, 110"}, "202"},
    {{"Solvane.domainView", kdomainViewClsid, kIdomainViewIid, "3domain", 27, 0, "SolvaneView.so, 115"}, "202"},
    {{"Solvane.NoIP", kNoIPClsid, kINoIPIid, "NO-IP", 28, 0, "SolvaneView.so, 122"}, "203"},
    {{"Solvane.RimuView", kRimuViewClsid, kIRimuViewIid, "Rimuhosting", 29, 0, "SolvaneView.so, 127"}, "203"},
    {{"Solvane.OdsView", kOdsViewClsid, kIOdsViewIid, "Open Domain Server (ODS)", 30, 0, "SolvaneView.so, 131"}, "203"},
};

TEST_F(SolvaneViews, EachViewIsRegisteredAsAControlAndDescribesItself) {
  for (const auto& d : kDescriptions) ExpectDescribed(d);
}

// Each record is written by the workers' own WriteSettingsRecord, so a view that shows it and
// stores it again must give back the identical bytes.
std::vector<RecordCase> RoundTrips() {
  DomainSettings domain;
  domain.user = "ann";
  domain.password = "pw";
  domain.host = "home.3domain.example";
  OdsSettings ods;
  ods.host = "home.ods.example";
  ods.user = "bob";
  // Non-ASCII text must survive the trip through the edit unchanged.
  ods.password = "sécret";
  // Two lists of long entries need more than 1024 bytes.
  NoIpSettings bigNoIp;
  // Six hosts of 200 bytes each make 1200 bytes, which is more than the 1024-byte record the other
  // views use but fits No-IP's 2048.
  for (int i = 0; i < 6; ++i) bigNoIp.hosts.push_back(std::string(200, static_cast<char>('a' + i)));
  // The groups, like the hosts of the "NoIP" case, are deliberately out of alphabetical order, so
  // a list that reordered them would fail the byte comparison.
  bigNoIp.groups = {"group-b", "group-a"};
  bigNoIp.user = "ann";
  bigNoIp.password = "pw";

  return {
      {"BLRF", "Solvane.BLRFView", WriteSettingsRecord(BlrfSettings{"blrf.example", "0a1b2c", "pw"})},
      {"WWDNS", "Solvane.WWDNSView",
       WriteSettingsRecord(WwdnsSettings{"ann", "pw", "example.org", "home", "A"})},
      {"DtDNS", "Solvane.DtDNS", WriteSettingsRecord(DtDnsSettings{"home.dtdns.example", "pw"})},
      {"StaticClingPlain", "Solvane.StaticClingView",
       WriteSettingsRecord(StaticClingSettings{"ann", "pw", kStaticClingPlain})},
      {"StaticClingChallenge", "Solvane.StaticClingView",
       WriteSettingsRecord(StaticClingSettings{"ann", "pw", kStaticClingChallenge})},
      {"3domain", "Solvane.domainView", WriteSettingsRecord(domain)},
      {"NoIP", "Solvane.NoIP",
       WriteSettingsRecord(NoIpSettings{{"z.no-ip.example", "a.no-ip.example"}, {"home"}, "ann", "pw"})},
      {"NoIPLongerThan1024", "Solvane.NoIP", WriteSettingsRecord(bigNoIp)},
      {"Rimu", "Solvane.RimuView",
       WriteSettingsRecord(RimuSettings{{"a.rimu.example", "B.rimu.example"}, "ann", "pw"})},
      {"ODS", "Solvane.OdsView", WriteSettingsRecord(ods)},
  };
}

TEST_F(SolvaneViews, ARecordTheWorkersCodeWroteComesBackByteForByte) {
  for (const RecordCase& c : RoundTrips()) ExpectRoundTrip(c);
}

// Each case types, clicks or chooses by control id on a fresh face and expects the record that the
// workers' code writes for the resulting settings. Fields that are never touched come out empty.
std::vector<TypedCase> TypedRecords() {
  DomainSettings domain;
  domain.user = "u";
  domain.password = "p";
  domain.host = "h.example";
  OdsSettings ods;
  ods.host = "h.example";
  ods.user = "u";
  ods.password = "p";
  // NoIPHostsAndGroupsInTheOrderAdded: the first two Adds go to hosts because "Hostname;" starts
  // checked. After ClickStep("208"), Adds go to groups. The last Add finds the edit already
  // cleared and adds nothing. NoIPDeleteWorksOnTheChosenList: choosing hosts row 0 checks
  // "Hostname;" so Delete removes h1, and choosing groups row 0 checks "Group;" so the second
  // Delete removes g1, leaving {h2} and {}. Rimu: deleting row 1 leaves A.example, so that list
  // put A.example before b.example.
  return {
      {"BLRF", "Solvane.BLRFView", {TypeStep("201", "d.example"), TypeStep("202", "hash"), TypeStep("203", "pw")},
       WriteSettingsRecord(BlrfSettings{"d.example", "hash", "pw"})},
      {"WWDNSRowChosen", "Solvane.WWDNSView",
       {TypeStep("201", "u"), TypeStep("202", "p"), TypeStep("203", "d.example"), TypeStep("204", "sub"),
        ChooseStep("206", 0)},
       WriteSettingsRecord(WwdnsSettings{"u", "p", "d.example", "sub", "A"})},
      {"WWDNSNoRowChosen", "Solvane.WWDNSView", {TypeStep("201", "u")},
       WriteSettingsRecord(WwdnsSettings{"u", "", "", "", ""})},
      {"DtDNS", "Solvane.DtDNS", {TypeStep("201", "h.example"), TypeStep("202", "pw")},
       WriteSettingsRecord(DtDnsSettings{"h.example", "pw"})},
      {"StaticClingNoRadioChecked", "Solvane.StaticClingView", {TypeStep("201", "u"), TypeStep("202", "p")},
       WriteSettingsRecord(StaticClingSettings{"u", "p", kStaticClingPlain})},
      {"StaticClingChallenge", "Solvane.StaticClingView", {TypeStep("201", "u"), ClickStep("208")},
       WriteSettingsRecord(StaticClingSettings{"u", "", kStaticClingChallenge})},
      {"StaticClingPlainAfterChallenge", "Solvane.StaticClingView", {ClickStep("208"), ClickStep("207")},
       WriteSettingsRecord(StaticClingSettings{"", "", kStaticClingPlain})},
      {"3domain", "Solvane.domainView", {TypeStep("201", "u"), TypeStep("202", "p"), TypeStep("203", "h.example")},
       WriteSettingsRecord(domain)},
      {"NoIPHostsAndGroupsInTheOrderAdded",
       "Solvane.NoIP",
       {TypeStep("201", "z.example"), ClickStep("211"), TypeStep("201", "a.example"), ClickStep("211"),
        ClickStep("208"), TypeStep("201", "group2"), ClickStep("211"), TypeStep("201", "Group1"), ClickStep("211"),
        ClickStep("211"),  // empty edit: nothing added
        TypeStep("202", "ann"), TypeStep("203", "pw")},
       WriteSettingsRecord(NoIpSettings{{"z.example", "a.example"}, {"group2", "Group1"}, "ann", "pw"})},
      {"NoIPDeleteWorksOnTheChosenList",
       "Solvane.NoIP",
       {TypeStep("201", "h1"), ClickStep("211"), TypeStep("201", "h2"), ClickStep("211"), ClickStep("208"),
        TypeStep("201", "g1"), ClickStep("211"),
        ChooseStep("209", 0),  // checks "Hostname;"
        ClickStep("212"), ChooseStep("210", 0), ClickStep("212")},
       WriteSettingsRecord(NoIpSettings{{"h2"}, {}, "", ""})},
      {"Rimu", "Solvane.RimuView",
       {TypeStep("201", "b.example"), ClickStep("211"), TypeStep("201", "A.example"), ClickStep("211"),
        ChooseStep("209", 1), ClickStep("212"), TypeStep("202", "u"), TypeStep("203", "p")},
       WriteSettingsRecord(RimuSettings{{"A.example"}, "u", "p"})},
      {"ODS", "Solvane.OdsView", {TypeStep("201", "h.example"), TypeStep("202", "u"), TypeStep("203", "p")},
       WriteSettingsRecord(ods)},
  };
}

TEST_F(SolvaneViews, ARecordTypedIntoTheFaceIsTheOneTheWorkersCodeWrites) {
  for (const TypedCase& c : TypedRecords()) ExpectTyped(c);
}

// The list choice alone must update the edit and the radio buttons: setCurrentRow fires
// currentRowChanged, and the face copies the chosen row into the edit and checks that list's
// button.
TEST_F(SolvaneViews, NoIpChoosingAnEntryCopiesItAndChecksItsList) {
  auto view = Create("Solvane.NoIP");
  ASSERT_TRUE(view);
  auto* hostChoice = FaceControl<QRadioButton>(view.Get(), "207");
  auto* groupChoice = FaceControl<QRadioButton>(view.Get(), "208");
  EXPECT_TRUE(hostChoice->isChecked());  // when the face is made
  Give(view.Get(), WriteSettingsRecord(NoIpSettings{{"h.example"}, {"g"}, "", ""}));
  FaceControl<QListWidget>(view.Get(), "210")->setCurrentRow(0);
  EXPECT_EQ(FaceControl<QLineEdit>(view.Get(), "201")->text(), "g");
  EXPECT_TRUE(groupChoice->isChecked());
  FaceControl<QListWidget>(view.Get(), "209")->setCurrentRow(0);
  EXPECT_EQ(FaceControl<QLineEdit>(view.Get(), "201")->text(), "h.example");
  EXPECT_TRUE(hostChoice->isChecked());
}

// The combo box starts with no row chosen (index -1) until a record selects one.
TEST_F(SolvaneViews, ChoicesShownFromARecord) {
  {
    // The first row that begins with the stored type, without regard to case.
    auto view = Create("Solvane.WWDNSView");
    ASSERT_TRUE(view);
    auto* type = FaceControl<QComboBox>(view.Get(), "206");
    ASSERT_EQ(type->count(), 1);
    EXPECT_EQ(type->currentIndex(), -1);
    Give(view.Get(), WriteSettingsRecord(WwdnsSettings{"", "", "", "", "a"}));
    EXPECT_EQ(type->currentText(), "A");
  }
  // Modes 0 and 3 are neither the plain nor the challenge value, so neither button is checked.
  // Storing the face then writes the plain mode.
  for (uint32_t mode : {0u, 3u}) {
    // Another mode checks no radio button, and the record then stores the plain update.
    SCOPED_TRACE(mode);
    auto view = Create("Solvane.StaticClingView");
    ASSERT_TRUE(view);
    Give(view.Get(), WriteSettingsRecord(StaticClingSettings{"u", "p", mode}));
    EXPECT_FALSE(FaceControl<QRadioButton>(view.Get(), "207")->isChecked());
    EXPECT_FALSE(FaceControl<QRadioButton>(view.Get(), "208")->isChecked());
    EXPECT_EQ(Stored(view.Get()), WriteSettingsRecord(StaticClingSettings{"u", "p", kStaticClingPlain}));
  }
}

// The ten round-trip cases cover eight prog ids, and one picture is expected per view, so the
// count is eight.
TEST_F(SolvaneViews, EachFaceIsPictured) {
  EXPECT_EQ(PictureEach(RoundTrips()), std::size(kDescriptions));
}

}  // namespace
}  // namespace velmora::solvane
