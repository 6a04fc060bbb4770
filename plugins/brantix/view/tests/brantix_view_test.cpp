// The nine views of the Brantix library as the console meets them: what each says of itself,
// records the workers' code wrote coming back unchanged, records typed into the faces read by
// the workers' code, and a picture of each face.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "plugins/brantix/brantix_classes.h"
#include "plugins/brantix/settings/gnudip_settings.h"
#include "plugins/brantix/settings/http_provider_settings.h"
#include "plugins/brantix/settings/win2000_settings.h"
#include "testsupport/qt/view_module_test.h"
#include "testsupport/qt/qt_application.h"

namespace velmora::brantix {
namespace {

using plugins::WriteSettingsRecord;
using velmora::testing::ChooseStep;
using velmora::testing::ClickStep;
using velmora::testing::ComboTypeStep;
using velmora::testing::RecordCase;
using velmora::testing::TypedCase;
using velmora::testing::TypeStep;
using velmora::testing::FaceControl;

class BrantixViews : public velmora::testing::ViewModuleTest {
 protected:
  BrantixViews() : ViewModuleTest("BrantixView.so") {}
};

// For the views shown here, each row's last value is the id of that view's hidden password edit.
// DipDNS has none, so its value is nullptr. The "BrantixView.so, N" text carries the last number
// of the module's class entry.
const velmora::testing::ExpectedView kDescriptions[] = {
    {{"Brantix.Dynam", kDynamClsid, kIDynamIid, "Dynam", 14, 0, "BrantixView.so, 102"}, "203"},
    {{"Brantix.Dynup", kDynupClsid, kIDynupIid, "Dynup", 15, 0, "BrantixView.so, 106"}, "203"},
    {{"Brantix.DnsExitView", kDnsExitViewClsid, kIDnsExitViewIid, "DnsExit", 16, 0, "BrantixView.so, 111"}, "203"},
    {{"Brantix.EuroDynDns", kEuroDynDnsClsid, kIEuroDynDnsIid, "EuroDynDns", 17, 0, "BrantixView.so, 115"}, "203"},
    {{"Brantix.Win2000", kWin2000Clsid, kIWin2000Iid, "Windows 2000 DNS Server", 18, 0, "BrantixView.so, 119"}, "220"},
    {{"Brantix.GnuDIP2View", kGnuDIP2ViewClsid, kIGnuDIP2ViewIid, "LinuxRC Network", 19, 0,
      "BrantixView.so, 124"}, "202"},
    {{"Brantix.GenGnuDIPView", kGenGnuDIPViewClsid, kIGenGnuDIPViewIid, "Generic GnuDIP2", 20, 0,
      "BrantixView.so, 128"}, "203"},
    {{"Brantix.DipDNS", kDipDNSClsid, kIDipDNSIid, "DipDNS Network", 21, 0, "BrantixView.so, 134"}, nullptr},
    {{"Brantix.DyFiView", kDyFiViewClsid, kIDyFiViewIid, "DyFi - Dynamic DNS for Finnish users", 22, 0,
      "BrantixView.so, 138"}, "203"},
};

TEST_F(BrantixViews, EachViewIsRegisteredAsAControlAndDescribesItself) {
  for (const auto& d : kDescriptions) ExpectDescribed(d);
}

// Each record is written by the settings structs, given to its view and read back; it must match
// byte for byte. The cases include all-empty texts, an empty host list, non-ASCII texts and hosts
// that differ only in case.
std::vector<RecordCase> RoundTrips() {
  Win2000Settings signedUpdate;
  signedUpdate.server = "192.0.2.53";
  signedUpdate.recordName = "host.example.";
  signedUpdate.ttl = 3600;
  signedUpdate.user = "velmora-key";
  signedUpdate.password = "c2VnizF4AZRtP5DmzS==";
  signedUpdate.userDomain = "hmac-sha512";
  signedUpdate.options = kWin2000SecureOnly;
  Win2000Settings unsignedUpdate;
  unsignedUpdate.server = "ns1.example";
  unsignedUpdate.recordName = "büro.example";
  unsignedUpdate.options = kWin2000SecurityOff;

  // The TCP case leaves the URL empty, and the URL has no terminating zero, so its length is 0
  // with nothing behind it.
  GenGnuDipSettings overTcp;
  overTcp.user = "ann";
  overTcp.domain = "gnudip.example";
  overTcp.password = "pw";
  overTcp.mode = 1;
  overTcp.connection = kGnuDipOverTcp;
  overTcp.server = "192.0.2.7";
  overTcp.port = 3495;
  // The HTTP case also keeps a server and the largest u16 port, 65535, so both ways are stored
  // whatever the connection.
  GenGnuDipSettings overHttp;
  overHttp.user = "bob";
  overHttp.domain = "dyn.example";
  overHttp.password = "secret";
  overHttp.mode = 2;
  overHttp.connection = kGnuDipOverHttp;
  overHttp.server = "gnudip.example";
  overHttp.port = 65535;
  overHttp.url = "https://gnudip.example/cgi-bin/gdipupdt.cgi";

  return {
      {"Dynam", "Brantix.Dynam", WriteSettingsRecord(DynamSettings{"home.dynam.example", "ann", "pässwort"})},
      {"DynamEmpty", "Brantix.Dynam", WriteSettingsRecord(DynamSettings{})},
      {"Dynup", "Brantix.Dynup", WriteSettingsRecord(DynupSettings{"box.dynup.example", "pw"})},
      {"DnsExit", "Brantix.DnsExitView", WriteSettingsRecord(DnsExitSettings{"a.example", "user", "pass"})},
      {"EuroDynDns", "Brantix.EuroDynDns",
       WriteSettingsRecord(EuroDynDnsSettings{{"alpha.example", "Beta.example", "beta.example", "gamma.example"},
                                              "ann", "pw"})},
      {"EuroDynDnsNoHosts", "Brantix.EuroDynDns", WriteSettingsRecord(EuroDynDnsSettings{{}, "ann", "pw"})},
      {"Win2000Signed", "Brantix.Win2000", WriteSettingsRecord(signedUpdate)},
      {"Win2000Unsigned", "Brantix.Win2000", WriteSettingsRecord(unsignedUpdate)},
      {"GnuDIP2", "Brantix.GnuDIP2View", WriteSettingsRecord(GnuDip2Settings{"host", "linuxrc.example", "pw"})},
      {"GenGnuDIPOverTcp", "Brantix.GenGnuDIPView", WriteSettingsRecord(overTcp)},
      {"GenGnuDIPOverHttp", "Brantix.GenGnuDIPView", WriteSettingsRecord(overHttp)},
      {"DipDNS", "Brantix.DipDNS", WriteSettingsRecord(DipDnsSettings{{"one.example", "Two.example"}, "k3y"})},
      {"DyFiOffline", "Brantix.DyFiView",
       WriteSettingsRecord(DyFiSettings{{"a.dy.fi", "b.dy.fi"}, "ann", "pw", true})},
      {"DyFiOnline", "Brantix.DyFiView", WriteSettingsRecord(DyFiSettings{{"a.dy.fi"}, "ann", "pw", false})},
  };
}

TEST_F(BrantixViews, ARecordTheWorkersCodeWroteComesBackByteForByte) {
  for (const RecordCase& c : RoundTrips()) ExpectRoundTrip(c);
}

std::vector<TypedCase> TypedRecords() {
  // 300 typed characters: the "DynamLongTextIsCut" case expects a host of 255 x's, so the view
  // cuts the typed text to 255.
  const std::string longText(300, 'x');
  Win2000Settings secure;
  secure.server = "192.0.2.53";
  secure.recordName = "host.example";
  secure.ttl = 3600;
  secure.user = "key";
  secure.password = "c2VjcmV0";
  secure.options = kWin2000SecureOnly;
  // Typing "-1x2" into the TTL edit yields a TTL of 12, since only the digits are kept.
  Win2000Settings plain;
  plain.server = "ns.example";
  plain.ttl = 12;
  plain.options = kWin2000SecurityOff;  // no row chosen
  // Only the three texts are set, so mode is 0, the connection is TCP, the port is 0, and server
  // and URL are empty.
  GenGnuDipSettings untouched{"ann", "dom.example", "pw"};
  GenGnuDipSettings offlineOverHttp = untouched;
  offlineOverHttp.mode = 1;
  offlineOverHttp.connection = kGnuDipOverHttp;
  GenGnuDipSettings serverSees = untouched;
  serverSees.mode = 2;

  // Each case runs its steps on a fresh face and compares the record the face then hands out.
  // Clicks on radios 209 and 212 give mode 1 over HTTP, and clicks on 210 and 211 give mode 2 over
  // TCP.
  return {
      {"Dynam", "Brantix.Dynam", {TypeStep("201", "h.example"), TypeStep("202", "ann"), TypeStep("203", "pw")},
       WriteSettingsRecord(DynamSettings{"h.example", "ann", "pw"})},
      {"DynamLongTextIsCut", "Brantix.Dynam", {TypeStep("201", longText)},
       WriteSettingsRecord(DynamSettings{std::string(255, 'x'), "", ""})},
      {"Dynup", "Brantix.Dynup", {TypeStep("201", "h.example"), TypeStep("203", "pw")},
       WriteSettingsRecord(DynupSettings{"h.example", "pw"})},
      {"DnsExit", "Brantix.DnsExitView", {TypeStep("202", "user"), TypeStep("203", "pass")},
       WriteSettingsRecord(DnsExitSettings{"", "user", "pass"})},
      {"EuroDynDnsAddDeleteSorted",
       "Brantix.EuroDynDns",
       {TypeStep("201", "b.example"), ClickStep("204"), TypeStep("201", "A.example"), ClickStep("204"),
        ClickStep("204"),  // empty edit: nothing added
        TypeStep("201", "c.example"), ClickStep("204"), TypeStep("201", "b.example"), ClickStep("204"),
        ChooseStep("206", 3), ClickStep("205"), TypeStep("202", "ann"), TypeStep("203", "pw")},
       WriteSettingsRecord(EuroDynDnsSettings{{"A.example", "b.example", "b.example"}, "ann", "pw"})},
      {"Win2000SecureOnly",
       "Brantix.Win2000",
       {TypeStep("201", "192.0.2.53"), TypeStep("202", "host.example"), TypeStep("221", "3600"), TypeStep("203", "key"),
        TypeStep("220", "c2VjcmV0"), ChooseStep("214", 1)},
       WriteSettingsRecord(secure)},
      {"Win2000NoRowChosenAndDigitsOnly", "Brantix.Win2000", {TypeStep("201", "ns.example"), TypeStep("221", "-1x2")},
       WriteSettingsRecord(plain)},
      {"GnuDIP2", "Brantix.GnuDIP2View",
       {TypeStep("201", "host"), ComboTypeStep("214", "linuxrc.example"), TypeStep("202", "pw")},
       WriteSettingsRecord(GnuDip2Settings{"host", "linuxrc.example", "pw"})},
      {"GenGnuDIPNoRadioTouched", "Brantix.GenGnuDIPView",
       {TypeStep("201", "ann"), TypeStep("202", "dom.example"), TypeStep("203", "pw")}, WriteSettingsRecord(untouched)},
      {"GenGnuDIPOfflineOverHttp", "Brantix.GenGnuDIPView",
       {TypeStep("201", "ann"), TypeStep("202", "dom.example"), TypeStep("203", "pw"), ClickStep("209"),
        ClickStep("212")},
       WriteSettingsRecord(offlineOverHttp)},
      {"GenGnuDIPServerSeesOverTcp", "Brantix.GenGnuDIPView",
       {TypeStep("201", "ann"), TypeStep("202", "dom.example"), TypeStep("203", "pw"), ClickStep("210"),
        ClickStep("211")},
       WriteSettingsRecord(serverSees)},
      {"DipDNS", "Brantix.DipDNS", {TypeStep("201", "z.example"), ClickStep("204"), TypeStep("202", "k")},
       WriteSettingsRecord(DipDnsSettings{{"z.example"}, "k"})},
      {"DyFiOffline", "Brantix.DyFiView",
       {TypeStep("201", "x.dy.fi"), ClickStep("204"), TypeStep("202", "u"), TypeStep("203", "p"), ClickStep("219")},
       WriteSettingsRecord(DyFiSettings{{"x.dy.fi"}, "u", "p", true})},
  };
}

TEST_F(BrantixViews, ARecordTypedIntoTheFaceIsTheOneTheWorkersCodeWrites) {
  for (const TypedCase& c : TypedRecords()) ExpectTyped(c);
}

// A second record adds its hosts to what is already listed instead of replacing it. After m, then
// B and z, the list is B, m, z; choosing row 1 puts "m.dy.fi" into edit 201.
TEST_F(BrantixViews, HostListsAddToWhatIsListedAndCopyTheChosenHost) {
  auto view = Create("Brantix.DyFiView");
  ASSERT_TRUE(view);
  Give(view.Get(), WriteSettingsRecord(DyFiSettings{{"m.dy.fi"}, "", "", false}));
  Give(view.Get(), WriteSettingsRecord(DyFiSettings{{"B.dy.fi", "z.dy.fi"}, "", "", false}));
  auto* list = FaceControl<QListWidget>(view.Get(), "206");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 3);
  list->setCurrentRow(1);
  EXPECT_EQ(FaceControl<QLineEdit>(view.Get(), "201")->text(), "m.dy.fi");
  EXPECT_EQ(Stored(view.Get()),
            WriteSettingsRecord(DyFiSettings{{"B.dy.fi", "m.dy.fi", "z.dy.fi"}, "", "", false}));
}

// Options 0x10 and 0x110 both select row 0, 0x100 selects row 1, and 0 leaves no row chosen. The
// record's TTL is the default of 300 each time.
TEST_F(BrantixViews, Win2000ShowsTheRecordsOptionsAndStatesTheTsigMeaningOfItsTexts) {
  struct Case {
    uint32_t options;
    int row;
  };
  for (const Case& c : {Case{0x10, 0}, Case{0x110, 0}, Case{0x100, 1}, Case{0, -1}}) {
    SCOPED_TRACE(c.options);
    auto view = Create("Brantix.Win2000");
    ASSERT_TRUE(view);
    Win2000Settings s;
    s.options = c.options;
    Give(view.Get(), WriteSettingsRecord(s));
    EXPECT_EQ(FaceControl<QComboBox>(view.Get(), "214")->currentIndex(), c.row);
    EXPECT_EQ(FaceControl<QLineEdit>(view.Get(), "221")->text(), "300");
  }
  auto view = Create("Brantix.Win2000");
  ASSERT_TRUE(view);
  auto* combo = FaceControl<QComboBox>(view.Get(), "214");
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(0), "Does not attempt secure dynamic updates.");
  EXPECT_EQ(combo->itemText(1), "Attempts secure dynamic updates only.");
  // Labels are found through their buddy control's id. The labels of the edits at 203 and 220 and
  // of the control at 216 must each carry a tooltip that mentions TSIG.
  for (const char* id : {"203", "220", "216"}) {
    QLabel* label = nullptr;
    for (auto* l : view_common::ViewFace(view.Get())->findChildren<QLabel*>())
      if (l->buddy() && l->buddy()->objectName() == id) label = l;
    ASSERT_NE(label, nullptr) << id;
    EXPECT_TRUE(label->toolTip().contains("TSIG")) << id;
  }
}

// RoundTrips holds fourteen cases spread over the nine views, yet the expected count is nine, the
// number of described views.
TEST_F(BrantixViews, EachFaceIsPictured) {
  EXPECT_EQ(PictureEach(RoundTrips()), std::size(kDescriptions));
}

}  // namespace
}  // namespace velmora::brantix
