// The thirteen views of the Update library as the console meets them: what each says of itself,
// records the workers' code wrote coming back byte for byte, records typed into the faces read
// by the workers' code, the host-list group, and a picture of each face.

#include <set>

#include <QListWidget>

#include "plugins/update/settings/basic_auth_settings.h"
#include "plugins/update/settings/dyndns_settings.h"
#include "plugins/update/settings/generic_settings.h"
#include "plugins/update/settings/url_credentials_settings.h"
#include "plugins/update/update_classes.h"
#include "plugins/update/view/tests/update_view_fixture.h"
#include "testsupport/qt/qt_application.h"
#include "testsupport/qt/screenshot.h"

namespace velmora::update {
namespace {

// Each row gives a view's prog id, class and interface ids, display name, an id, a zero and the
// resource string. The ids run 1 to 13 in row order, and EachFaceIsPictured checks that every
// row's view appears among the round trips.
const velmora::testing::ViewClassFacts kDescriptions[] = {
    {"Update.DynDnsCustom", kDynDnsCustomClsid, kIDynDnsCustomIid, "DynDns (Custom)", 1, 0, "UpdateView.so, 102"},
    {"Update.DynDnsStatic", kDynDnsStaticClsid, kIDynDnsStaticIid, "DynDns (Static)", 2, 0, "UpdateView.so, 106"},
    {"Update.DynDnsDynamic", kDynDnsDynamicClsid, kIDynDnsDynamicIid, "DynDns (Dynamic)", 3, 0, "UpdateView.so, 111"},
    {"Update.ChangeIP", kChangeIPClsid, kIChangeIPIid, "ChangeIP", 4, 0, "UpdateView.so, 116"},
    {"Update.RegFish", kRegFishClsid, kIRegFishIid, "RegFish", 5, 0, "UpdateView.so, 119"},
    {"Update.EasyDns", kEasyDnsClsid, kIEasyDnsIid, "EasyDNS", 6, 0, "UpdateView.so, 123"},
    {"Update.Sitelutions", kSitelutionsClsid, kISitelutionsIid, "Sitelutions", 7, 0, "UpdateView.so, 128"},
    {"Update.DnsWidgeX", kDnsWidgeXClsid, kIDnsWidgeXIid, "DnsWidge", 8, 0, "UpdateView.so, 131"},
    {"Update.Constanttime", kConstanttimeClsid, kIConstanttimeIid, "ConstantTime", 9, 0, "UpdateView.so, 135"},
    {"Update.DnsPark", kDnsParkClsid, kIDnsParkIid, "DnsPark", 10, 0, "UpdateView.so, 139"},
    {"Update.ZoneEdit", kZoneEditClsid, kIZoneEditIid, "ZoneEdit", 11, 0, "UpdateView.so, 143"},
    {"Update.DnsMadeEasy", kDnsMadeEasyClsid, kIDnsMadeEasyIid, "DnsMadeEasy", 12, 0, "UpdateView.so, 147"},
    {"Update.Generic", kGenericClsid, kIGenericIid, "Generic component", 13, 0, "UpdateView.so, 151"},
};

TEST_F(UpdateViews, EachViewIsRegisteredAsAControlAndDescribesItself) {
  for (const auto& d : kDescriptions) {
    velmora::testing::ExpectViewClass(d);
    // ExpectViewClass compares the registration with the row; the view is then created by prog id
    // to reach its face.
    auto view = velmora::testing::CreateViewByProgId(d.progId);
    ASSERT_TRUE(view);
    QWidget* face = view_common::ViewFace(view.Get());
    // The user and password edits, where a face has them, hide the password only.
    if (auto* password = face->findChild<QLineEdit*>(QStringLiteral("203"))) {
      // Faces with a "203" edit must also have "202"; the Normal echo there shows that only the
      // password is hidden.
      EXPECT_EQ(password->echoMode(), QLineEdit::Password);
      EXPECT_EQ(face->findChild<QLineEdit*>(QStringLiteral("202"))->echoMode(), QLineEdit::Normal);
    }
  }
}

// Writes the settings with the given writer function into a fresh SettingsWriter and returns the
// bytes.
template <typename S, typename Write>
std::vector<uint8_t> Record(const S& settings, Write write) {
  plugins::SettingsWriter w;
  write(w, settings);
  return w.Take();
}

// These adapters fix the extra argument that WriteDynDnsSettings and WriteIdListSettings take, so
// they fit Record's two-argument call; Sitelutions uses the TTL form, DnsWidge the one without.
template <DynDnsSystem System>
void WriteDynDns(plugins::SettingsWriter& w, const DynDnsSettings& s) {
  WriteDynDnsSettings(w, System, s);
}
template <bool HasTtl>
void WriteIdList(plugins::SettingsWriter& w, const IdListSettings& s) {
  WriteIdListSettings(w, HasTtl, s);
}

struct RoundTrip {
  const char* name;
  const char* progId;
  std::vector<uint8_t> record;
};

// Records as the workers' code writes them, host lists in the list box's caseless order.
std::vector<RoundTrip> RoundTrips() {
  // Hosts are given already in caseless order ("Beta" beside "beta"), since the view lists them
  // that way and the record must come back byte for byte.
  const DynDnsSettings custom{true, {"alpha.example", "Beta.example", "beta.example"}, "", false, false, true,
                              "user", "secret"};
  const DynDnsSettings statics{false, {"home.example"}, "mx.example", true, true, false, "u", "p"};
  const DynDnsSettings dynamic{true, {"a.example", "b.example"}, "", false, true, true, "u s", "p;w"};
  // Some views appear twice, for their other mode (ChangeIP host name or set, RegFish standard or
  // secure, Sitelutions without a TTL) or for an empty record.
  return {
      {"DynDnsCustom", "Update.DynDnsCustom", Record(custom, WriteDynDns<DynDnsSystem::Custom>)},
      {"DynDnsCustomEmpty", "Update.DynDnsCustom", Record(DynDnsSettings{}, WriteDynDns<DynDnsSystem::Custom>)},
      {"DynDnsStatic", "Update.DynDnsStatic", Record(statics, WriteDynDns<DynDnsSystem::Static>)},
      {"DynDnsDynamic", "Update.DynDnsDynamic", Record(dynamic, WriteDynDns<DynDnsSystem::Dynamic>)},
      {"ChangeIPHostName", "Update.ChangeIP",
       Record(ChangeIPSettings{true, kChangeIPHostName, "me.example", false, "u", "p"}, WriteChangeIPSettings)},
      {"ChangeIPSet", "Update.ChangeIP",
       Record(ChangeIPSettings{false, kChangeIPHostSet, "42", true, "u", "p"}, WriteChangeIPSettings)},
      {"RegFishStandard", "Update.RegFish",
       Record(RegFishSettings{"h.example", kRegFishStandard, "user", "pw", "", true, false, true}, WriteRegFishSettings)},
      {"RegFishSecure", "Update.RegFish",
       Record(RegFishSettings{"h.example", kRegFishSecure, "", "", "0123456789", false, true, false},
              WriteRegFishSettings)},
      {"EasyDns", "Update.EasyDns",
       Record(EasyDnsSettings{"h.example", "12", "10", "u", "p", true, true, false, true}, WriteEasyDnsSettings)},
      {"Sitelutions", "Update.Sitelutions",
       Record(IdListSettings{{"1001", "1002"}, "u", "p", "300", true}, WriteIdList<true>)},
      {"SitelutionsNoTtl", "Update.Sitelutions", Record(IdListSettings{{"7"}, "u", "p", "", false}, WriteIdList<true>)},
      {"DnsWidge", "Update.DnsWidgeX", Record(IdListSettings{{"1", "2", "3"}, "u", "p", "", true}, WriteIdList<false>)},
      {"Constanttime", "Update.Constanttime", Record(ConstanttimeSettings{"user", "pass"}, WriteConstanttimeSettings)},
      {"DnsPark", "Update.DnsPark",
       Record(DnsParkSettings{{"a.example", "b.example"}, true, "5", "u", "p"}, WriteDnsParkSettings)},
      {"ZoneEdit", "Update.ZoneEdit",
       Record(ZoneEditSettings{{"zone.example"}, "u", "p", true, true}, WriteZoneEditSettings)},
      {"DnsMadeEasy", "Update.DnsMadeEasy",
       Record(DnsMadeEasySettings{"me@example", "p w", {"10", "9"}}, WriteDnsMadeEasySettings)},
      {"Generic", "Update.Generic",
       Record(GenericSettings{{"a.example", "B.example"},
                              "user",
                              "pw",
                              "https://dyn.example/nic?h=###HOST###&ip=###IP###",
                              true,
                              "\n",
                              {"good=OK", "badauth=CRITICAL"}},
              WriteGenericSettings)},
  };
}

TEST_F(UpdateViews, ARecordTheWorkersCodeWroteComesBackByteForByte) {
  // GiveRecord hands the record to a new view and StoredRecord takes its record back; any field
  // the face drops, changes or reorders breaks the equality.
  for (const RoundTrip& c : RoundTrips()) {
    SCOPED_TRACE(c.name);
    auto view = velmora::testing::CreateViewByProgId(c.progId);
    ASSERT_TRUE(view);
    GiveRecord(view.Get(), c.record);
    EXPECT_EQ(StoredRecord(view.Get()), c.record);
  }
}

// A record typed into a face, and the record the workers' code writes for the same settings.
struct Typed {
  const char* name;
  const char* progId;
  std::function<void(plugins::IGView*)> type;
  std::vector<uint8_t> expected;
};

// Each case types into a fresh face and gives the settings for which the workers' writer should
// produce the same record; the last case types 300 characters and expects the text cut to 255.
std::vector<Typed> TypedRecords() {
  return {
      {"DynDnsDynamic", "Update.DynDnsDynamic",
       [](plugins::IGView* v) {
         // Added as b then A, the hosts are stored as A, b: the list's caseless order, not the
         // order of entry.
         AddHost(v, "b.example");
         AddHost(v, "A.example");
         TypeInto(v, "208", "mx.example");
         TypeInto(v, "202", "user");
         TypeInto(v, "203", "secret");
         Click(v, "204");
         Click(v, "210");
         Click(v, "214");
       },
       Record(DynDnsSettings{true, {"A.example", "b.example"}, "mx.example", true, false, true, "user", "secret"},
              WriteDynDns<DynDnsSystem::Dynamic>)},
      {"ChangeIPHostNameByDefault", "Update.ChangeIP",
       [](plugins::IGView* v) {
         TypeInto(v, "201", "me.example");
         TypeInto(v, "208", "12");  // the set box counts only when "Set:" is chosen
         TypeInto(v, "202", "u");
       },
       Record(ChangeIPSettings{false, kChangeIPHostName, "me.example", false, "u", ""}, WriteChangeIPSettings)},
      {"ChangeIPSet", "Update.ChangeIP",
       [](plugins::IGView* v) {
         Click(v, "212");
         TypeInto(v, "208", "4x2");  // only digits get in
         Click(v, "209");
       },
       Record(ChangeIPSettings{true, kChangeIPHostSet, "42", false, "", ""}, WriteChangeIPSettings)},
      {"RegFishSecure", "Update.RegFish",
       [](plugins::IGView* v) {
         TypeInto(v, "201", "h.example");
         // In secure mode the typed user does not reach the record, whose user and password stay
         // empty.
         TypeInto(v, "202", "ignored");
         Click(v, "212");
         TypeInto(v, "208", "9876");
         Click(v, "209");
       },
       Record(RegFishSettings{"h.example", kRegFishSecure, "", "", "9876", false, true, false}, WriteRegFishSettings)},
      {"EasyDnsKeepsItsMxHandlerDefault", "Update.EasyDns",
       [](plugins::IGView* v) {
         // Only the host and one click are given, yet the record carries "5" for a field nothing
         // was typed into: the face's own default.
         TypeInto(v, "201", "h.example");
         Click(v, "214");
       },
       Record(EasyDnsSettings{"h.example", "", "5", "", "", false, false, false, true}, WriteEasyDnsSettings)},
      {"SitelutionsIds", "Update.Sitelutions",
       [](plugins::IGView* v) {
         // Ids are ordered as text, so "100" comes before "20"; "60s" keeps only its digits.
         AddHost(v, "20");
         AddHost(v, "100");
         TypeInto(v, "208", "60s");
       },
       Record(IdListSettings{{"100", "20"}, "", "", "60", false}, WriteIdList<true>)},
      {"DnsParkMx", "Update.DnsPark",
       [](plugins::IGView* v) {
         AddHost(v, "x.example");
         Click(v, "204");
         TypeInto(v, "208", "10");
       },
       Record(DnsParkSettings{{"x.example"}, true, "10", "", ""}, WriteDnsParkSettings)},
      {"ZoneEditPark", "Update.ZoneEdit",
       [](plugins::IGView* v) {
         AddHost(v, "z.example");
         Click(v, "209");
       },
       Record(ZoneEditSettings{{"z.example"}, "", "", false, true}, WriteZoneEditSettings)},
      {"ConstanttimeTextCutAt255", "Update.Constanttime",
       [](plugins::IGView* v) { TypeInto(v, "202", QString(300, QLatin1Char('u'))); },
       Record(ConstanttimeSettings{std::string(255, 'u'), ""}, WriteConstanttimeSettings)},
  };
}

TEST_F(UpdateViews, ARecordTypedIntoTheFaceIsTheOneTheWorkersCodeWrites) {
  for (const Typed& c : TypedRecords()) {
    SCOPED_TRACE(c.name);
    auto view = velmora::testing::CreateViewByProgId(c.progId);
    ASSERT_TRUE(view);
    // `expected` comes from the workers' writer, so the face must produce the same bytes, not
    // merely the same values.
    c.type(view.Get());
    EXPECT_EQ(StoredRecord(view.Get()), c.expected);
  }
}

QStringList Listed(plugins::IGView* view) {
  QStringList items;
  auto* list = FaceControl<QListWidget>(view, "207");
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  return items;
}

TEST_F(UpdateViews, HostListGroupAddsSortsCopiesAndDeletes) {
  auto view = velmora::testing::CreateViewByProgId("Update.ZoneEdit");
  ASSERT_TRUE(view);
  Click(view.Get(), "205");  // an empty edit adds nothing
  EXPECT_TRUE(Listed(view.Get()).isEmpty());
  Click(view.Get(), "206");  // nothing chosen: nothing deleted
  AddHost(view.Get(), "b.example");
  AddHost(view.Get(), "A.example");
  // Adding b.example a second time keeps both entries; duplicates are not merged.
  AddHost(view.Get(), "b.example");
  EXPECT_EQ(Listed(view.Get()), (QStringList{"A.example", "b.example", "b.example"}));
  EXPECT_TRUE(FaceControl<QLineEdit>(view.Get(), "201")->text().isEmpty());

  auto* list = FaceControl<QListWidget>(view.Get(), "207");
  // Choosing a row copies its text into the edit, and Delete then removes that row.
  list->setCurrentRow(0);
  EXPECT_EQ(FaceControl<QLineEdit>(view.Get(), "201")->text(), "A.example");
  Click(view.Get(), "206");
  EXPECT_EQ(Listed(view.Get()), (QStringList{"b.example", "b.example"}));

  // A record's hosts join those already listed.
  GiveRecord(view.Get(), Record(ZoneEditSettings{{"a.example", "c.example"}, "u", "p", false, false},
                                WriteZoneEditSettings));
  // The record's a.example and c.example are merged into the caseless order around the two
  // b.example entries.
  EXPECT_EQ(Listed(view.Get()), (QStringList{"a.example", "b.example", "b.example", "c.example"}));
}

TEST_F(UpdateViews, RecordsThatAreNoneOrCutShortChangeNothing) {
  auto view = velmora::testing::CreateViewByProgId("Update.DnsPark");
  ASSERT_TRUE(view);
  const std::vector<uint8_t> record =
      Record(DnsParkSettings{{"x.example"}, true, "5", "u", "p"}, WriteDnsParkSettings);
  // First a record one byte short is given, then a variant holding a plain integer instead of a
  // byte record. The stored record afterwards equals that of default settings, so neither of them
  // touched the face.
  GiveRecord(view.Get(), std::vector<uint8_t>(record.begin(), record.end() - 1));
  ASSERT_EQ(view->SetData(plugins::Variant::I4(7)), com::S_OK);
  EXPECT_EQ(StoredRecord(view.Get()), Record(DnsParkSettings{}, WriteDnsParkSettings));
}

TEST_F(UpdateViews, ARecordLongerThanTheViewsBufferIsRefused) {
  auto view = velmora::testing::CreateViewByProgId("Update.ZoneEdit");  // 1024 bytes
  ASSERT_TRUE(view);
  ZoneEditSettings settings;
  // Ten hosts of 200 letters each give 2000 bytes of host text alone, well over that size.
  for (int i = 0; i < 10; ++i) settings.hosts.push_back(std::string(200, static_cast<char>('a' + i)));
  GiveRecord(view.Get(), Record(settings, WriteZoneEditSettings));
  // The variant starts as an integer so the test can see whether GetData wrote to it.
  plugins::Variant data = plugins::Variant::I4(1);
  // GetData fails and leaves the caller's variant as it was, still VT_I4; a null out pointer fails
  // the same way.
  EXPECT_EQ(view->GetData(&data), com::E_FAIL);
  EXPECT_EQ(data.vt, com::VT_I4);
  EXPECT_EQ(view->GetData(nullptr), com::E_FAIL);
}

TEST_F(UpdateViews, EachFaceIsPictured) {
  std::set<std::string> pictured;
  for (const RoundTrip& c : RoundTrips()) {
    // Views with several round trips are pictured once, with their first record.
    if (!pictured.insert(c.progId).second) continue;
    auto view = velmora::testing::CreateViewByProgId(c.progId);
    ASSERT_TRUE(view);
    GiveRecord(view.Get(), c.record);
    const std::string path = velmora::testing::SaveScreenshot(view_common::ViewFace(view.Get()), c.progId);
    EXPECT_FALSE(path.empty()) << c.progId;
  }
  // Each of the 13 described views must have been pictured, so RoundTrips has to name every one of
  // them.
  EXPECT_EQ(pictured.size(), std::size(kDescriptions));
}

}  // namespace
}  // namespace velmora::update
