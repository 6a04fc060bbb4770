// The Update library's settings records: every record reads back as written, field for field,
// and a record cut anywhere short of its end is refused.

#include <gtest/gtest.h>

#include <functional>

#include "plugins/update/settings/basic_auth_settings.h"
#include "plugins/update/settings/dyndns_settings.h"
#include "plugins/update/settings/generic_settings.h"
#include "plugins/update/settings/url_credentials_settings.h"

namespace velmora::update {
namespace {

// One named record to check: the bytes produced by writing a known settings value, and a closure
// that reads bytes and compares them against that same value.
struct RecordCase {
  const char* name;
  std::vector<uint8_t> bytes;
  // Reads the bytes and says whether they gave the written settings back.
  std::function<bool(std::span<const uint8_t>)> readsBack;
};

// Writes the settings once and keeps the bytes. The closure captures the settings and the reader
// by value, so it stays usable after Case returns and can be called many times with different
// spans.
template <typename S, typename Write, typename Read>
RecordCase Case(const char* name, const S& settings, Write write, Read read) {
  plugins::SettingsWriter w;
  write(w, settings);
  return {name, w.Take(), [settings, read](std::span<const uint8_t> bytes) {
            plugins::SettingsReader r(bytes);
            S back;
            // All three conditions must hold: the read succeeds, every byte is consumed, and each
            // field compares equal. A reader that stops early, or a span carrying extra trailing
            // bytes, therefore fails the check.
            return read(r, back) && r.AtEnd() && back == settings;
          }};
}

// Builds one record per settings layout. DynDns appears under all three systems and the id list
// both with and without a TTL, so every Read/Write branch is exercised.
std::vector<RecordCase> Cases() {
  DynDnsSettings dyn{true, {"a.example", "B.example"}, "mx.example", true, false, true, "user", "pa ss"};
  // The check compares every field, so a field that a system leaves out of its record must hold
  // its default in the expected value. Custom clears the mail exchanger and the back-MX and
  // wildcard flags; statics clears offline.
  DynDnsSettings custom = dyn;
  custom.mailExchanger.clear();
  custom.backMx = custom.wildcard = false;
  DynDnsSettings statics = dyn;
  statics.offline = false;
  // The factories bind the system or TTL choice, producing (reader, settings) and (writer,
  // settings) callables of the shape Case expects.
  const auto dynRead = [](DynDnsSystem s) {
    return [s](plugins::SettingsReader& r, DynDnsSettings& v) { return ReadDynDnsSettings(r, s, v); };
  };
  const auto dynWrite = [](DynDnsSystem s) {
    return [s](plugins::SettingsWriter& w, const DynDnsSettings& v) { WriteDynDnsSettings(w, s, v); };
  };
  const auto idRead = [](bool ttl) {
    return [ttl](plugins::SettingsReader& r, IdListSettings& v) { return ReadIdListSettings(r, ttl, v); };
  };
  const auto idWrite = [](bool ttl) {
    return [ttl](plugins::SettingsWriter& w, const IdListSettings& v) { WriteIdListSettings(w, ttl, v); };
  };
  // The edge cases here include RegFish type 7, which is neither standard nor secure, so it
  // carries no credentials and expects all three credential texts empty. ChangeIPNoHost has an
  // empty host, and the Generic token is a bare newline.
  return {
      Case("DynDnsCustom", custom, dynWrite(DynDnsSystem::Custom), dynRead(DynDnsSystem::Custom)),
      Case("DynDnsStatic", statics, dynWrite(DynDnsSystem::Static), dynRead(DynDnsSystem::Static)),
      Case("DynDnsDynamic", dyn, dynWrite(DynDnsSystem::Dynamic), dynRead(DynDnsSystem::Dynamic)),
      Case("ChangeIPSet", ChangeIPSettings{true, kChangeIPHostSet, "12", true, "u", "p"}, WriteChangeIPSettings,
           ReadChangeIPSettings),
      Case("ChangeIPNoHost", ChangeIPSettings{false, kChangeIPNoHost, "", false, "u", "p"}, WriteChangeIPSettings,
           ReadChangeIPSettings),
      Case("EasyDns", EasyDnsSettings{"h.example", "7", "5", "u", "p", true, false, true, true}, WriteEasyDnsSettings,
           ReadEasyDnsSettings),
      Case("Constanttime", ConstanttimeSettings{"u", "p"}, WriteConstanttimeSettings, ReadConstanttimeSettings),
      Case("DnsPark", DnsParkSettings{{"x.example"}, true, "10", "u", "p"}, WriteDnsParkSettings, ReadDnsParkSettings),
      Case("ZoneEdit", ZoneEditSettings{{"x.example", "y.example"}, "u", "p", false, true}, WriteZoneEditSettings,
           ReadZoneEditSettings),
      Case("RegFishStandard", RegFishSettings{"h", kRegFishStandard, "u", "p", "", true, false, true},
           WriteRegFishSettings, ReadRegFishSettings),
      Case("RegFishSecure", RegFishSettings{"h", kRegFishSecure, "", "", "1234", false, true, false},
           WriteRegFishSettings, ReadRegFishSettings),
      Case("RegFishNone", RegFishSettings{"h", 7, "", "", "", false, false, false}, WriteRegFishSettings,
           ReadRegFishSettings),
      Case("Sitelutions", IdListSettings{{"1", "2"}, "u", "p", "60", true}, idWrite(true), idRead(true)),
      Case("DnsWidge", IdListSettings{{"1"}, "u", "p", "", false}, idWrite(false), idRead(false)),
      Case("DnsMadeEasy", DnsMadeEasySettings{"u@x", "p w", {"9", "10"}}, WriteDnsMadeEasySettings,
           ReadDnsMadeEasySettings),
      Case("Generic",
           GenericSettings{{"a", "b"}, "u", "p", "http://x/?h=###HOST###", true, "\n", {"good=OK", "bad=CRITICAL"}},
           WriteGenericSettings, ReadGenericSettings),
  };
}

TEST(UpdateSettings, EachRecordReadsBackAsWritten) {
  for (const RecordCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.readsBack(c.bytes));
  }
}

// Every prefix from 0 up to size-1 bytes must be refused. For example, a 20-byte record is checked
// at 20 lengths, starting from the empty span.
TEST(UpdateSettings, ARecordCutShortIsRefused) {
  for (const RecordCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    for (size_t size = 0; size < c.bytes.size(); ++size)
      EXPECT_FALSE(c.readsBack(std::span<const uint8_t>(c.bytes).first(size))) << size;
  }
}

// Five u32 words, the first 2 and the rest 0, must read as a complete Custom record with https
// false, even though one word is nonzero.
TEST(UpdateSettings, AFlagIsSetOnlyByOne) {
  plugins::SettingsWriter w;
  w.U32(2);
  w.U32(0);
  w.U32(0);
  w.U32(0);
  w.U32(0);
  const std::vector<uint8_t> bytes = w.Take();
  plugins::SettingsReader r(bytes);
  DynDnsSettings s;
  // ASSERT rather than EXPECT stops the test if the read fails, so https is never checked on a
  // half-read record.
  ASSERT_TRUE(ReadDynDnsSettings(r, DynDnsSystem::Custom, s));
  EXPECT_FALSE(s.https);
}

}  // namespace
}  // namespace velmora::update
