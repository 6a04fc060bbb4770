/*
 * Tests the active and standby byte layouts against images built by offset with Golden,
 * independently of the writer. It covers round trips, the dropped version and reserved byte,
 * inputs cut at every length, and damaged counts. Written and the Sample and Golden builders are
 * shared by the tests, which compare whole records with the structs' defaulted equality.
 */
#include "protocol/ha/ha_records.h"

#include <gtest/gtest.h>

namespace velmora::ha {
namespace {

// Expected bytes put together by offset, independently of the writer.
struct Golden {
  // The buffer starts zero-filled, so gaps and text tails match the zero defaults the writer
  // emits.
  std::vector<uint8_t> bytes;
  explicit Golden(size_t size) : bytes(size, 0) {}
  void U32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  void U8(size_t at, uint8_t v) { bytes[at] = v; }
  // Copies without a terminating zero; the buffer's zeros end the text.
  void Text(size_t at, const std::string& t) { std::copy(t.begin(), t.end(), bytes.begin() + at); }
};

ActiveFields SampleActive() {
  ActiveFields f;
  f.standbyPort = 43000;
  f.standbyAddress = 0x0200000A;  // 10.0.0.2
  f.shutdownAtFailover = 1;
  f.connectAtStartup = 1;
  f.useComputerName = 0;
  f.computerId = MakeField<128>("web-1");
  f.interfaceMac = MakeField<64>("020000000001");
  return f;
}

Golden ActiveGolden() {
  // Offsets: version 0, port 4, address 8, shutdown 12, reserved 13 (left 0), connect 14, use-name
  // 15, computer id 16, MAC 144 to 207.
  Golden g(208);
  g.U32(0, 1);
  g.U32(4, 43000);
  g.U32(8, 0x0200000A);
  g.U8(12, 1);
  g.U8(14, 1);
  g.Text(16, "web-1");
  g.Text(144, "020000000001");
  return g;
}

StandbyFields SampleStandby() {
  StandbyFields f;
  f.listenAtStartup = 1;
  f.updateAllDns = 1;
  f.port = 42600;
  f.listenAddress = 0x0100000A;
  f.interfaceMac = MakeField<64>("020000000002");
  MonitoredServer a;
  a.name = MakeField<128>("web-1");
  a.dnsAccount = MakeField<128>("home");
  a.procedure = FAILOVER_ADD_IP;
  a.address = 0x6400000A;
  a.mask = 0x00FFFFFF;
  a.takenOver = 1;
  // Brace order is failureCount, key, threshold, checkKind: key 0x1234, threshold 2, kind 135.
  a.boundChecks = {{0, 0x1234, 2, 135}, {0, 0x5678, 1, 136}};
  MonitoredServer b;
  b.name = MakeField<128>("mail");
  f.servers = {a, b};
  return f;
}

Golden StandbyGolden() {
  // 83-byte header, then server a with 277 + 2 × 12 = 301 bytes, then server b with 277 bytes and
  // no checks: 661 in all.
  Golden g(83 + 301 + 277);
  g.U32(0, 1);
  // Header offsets: listen 4, update-all 5, reserved 6, port 7, address 11, MAC 15 to 78, server
  // count 79 to 82.
  g.U8(4, 1);
  g.U8(5, 1);
  g.U32(7, 42600);
  g.U32(11, 0x0100000A);
  g.Text(15, "020000000002");
  g.U32(79, 2);
  size_t s = 83;
  // Server offsets: version +0, name +4, DNS account +132, procedure +260, address +264, mask
  // +268, taken-over +272, check count +273, checks from +277 at 12 bytes each.
  g.U32(s, 1);
  g.Text(s + 4, "web-1");
  g.Text(s + 132, "home");
  g.U32(s + 260, 1);
  g.U32(s + 264, 0x6400000A);
  g.U32(s + 268, 0x00FFFFFF);
  g.U8(s + 272, 1);
  g.U32(s + 273, 2);
  g.U32(s + 277, 0x1234);
  g.U32(s + 281, 2);
  g.U32(s + 285, 135);
  g.U32(s + 289, 0x5678);
  g.U32(s + 293, 1);
  g.U32(s + 297, 136);
  s += 301;
  g.U32(s, 1);
  g.Text(s + 4, "mail");
  // Already zero; written out to show that server b's check count is 0.
  g.U32(s + 273, 0);
  return g;
}

std::vector<uint8_t> Written(const ActiveFields& f) {
  persist::LeWriter w;
  WriteActive(w, f);
  return w.Take();
}
std::vector<uint8_t> Written(const StandbyFields& f) {
  persist::LeWriter w;
  WriteStandby(w, f);
  return w.Take();
}

TEST(HaRecordLayout, ActiveIsWrittenAndReadAsTheGoldenBytes) {
  const auto golden = ActiveGolden().bytes;
  EXPECT_EQ(Written(SampleActive()), golden);
  // Reading equals the sample because failure counts default to 0 and the version to 1.
  EXPECT_EQ(ReadActive(golden), SampleActive());
}

TEST(HaRecordLayout, StandbyIsWrittenAndReadAsTheGoldenBytes) {
  const auto golden = StandbyGolden().bytes;
  EXPECT_EQ(Written(SampleStandby()), golden);
  StandbyFields read = ReadStandby(golden);
  EXPECT_EQ(read, SampleStandby());
}

TEST(HaRecordLayout, ReservedByteReadsAndWritesAsZeroAndVersionIsDropped) {
  auto active = ActiveGolden();
  // Byte 13 is the reserved byte; a version of 7 must read back as 1.
  active.U8(13, 1);
  active.U32(0, 7);
  const ActiveFields a = ReadActive(active.bytes);
  EXPECT_EQ(a.reserved, 0);
  EXPECT_EQ(a.version, 1u);
  EXPECT_EQ(Written(a), ActiveGolden().bytes);

  auto standby = StandbyGolden();
  standby.U8(6, 1);
  StandbyFields s = ReadStandby(standby.bytes);
  EXPECT_EQ(s.reserved, 0);
  s.reserved = 1;  // a stray value in memory is still written as 0
  EXPECT_EQ(Written(s), StandbyGolden().bytes);
}

// Cut anywhere, a record keeps every byte it holds and the defaults for the rest: written again,
// it starts with exactly the bytes it was read from.
TEST(HaRecordLayout, CutAnywhereKeepsWhatIsThereAndDefaultsTheRest) {
  const auto active = ActiveGolden().bytes;
  for (size_t cut = 0; cut <= active.size(); ++cut) {
    const auto again = Written(ReadActive(std::span(active).first(cut)));
    // The active record is fixed-size, so it writes back as 208 bytes whatever the cut.
    ASSERT_EQ(again.size(), 208u);
    EXPECT_TRUE(std::equal(active.begin(), active.begin() + cut, again.begin())) << cut;
  }

  const auto standby = StandbyGolden().bytes;
  for (size_t cut = 0; cut <= standby.size(); ++cut) {
    const StandbyFields read = ReadStandby(std::span(standby).first(cut));
    const auto again = Written(read);
    // A cut header still writes its full 83 bytes, with a server count of 0.
    ASSERT_GE(again.size(), std::min(cut, size_t{83})) << cut;
    EXPECT_TRUE(std::equal(standby.begin(), standby.begin() + std::min(cut, again.size()), again.begin()))
        << cut;
    // From 83 on, the four count bytes at 79 are whole and say 2.
    if (cut >= 83) {
      // The count is whole: both servers are there, the second at least with its defaults.
      ASSERT_EQ(read.servers.size(), 2u) << cut;
      // Below +273, server a's check count has no bytes yet. At 273 to 276 a partial count such as
      // the low byte 2 could already give checks.
      if (cut < 83 + 273) {
        EXPECT_TRUE(read.servers[0].boundChecks.empty()) << cut;
      }
      // At +277 the check count is whole, so both checks exist, defaulted where cut.
      if (cut >= 83 + 277) {
        EXPECT_EQ(read.servers[0].boundChecks.size(), 2u) << cut;
      }
      // Server b starts at 83 + 301; before that none of its bytes are present.
      if (cut < 83 + 301) {
        EXPECT_EQ(read.servers[1], MonitoredServer{}) << cut;
      }
    }
  }
}

TEST(HaRecordLayout, HeaderWithCountZeroIsAnEmptyListWithTheFlags) {
  auto g = StandbyGolden();
  // The count at 79 is set to 0, and the cut at 83 drops every server byte.
  g.U32(79, 0);
  const StandbyFields s = ReadStandby(std::span(g.bytes).first(83));
  EXPECT_TRUE(s.servers.empty());
  EXPECT_EQ(s.listenAtStartup, 1);
  EXPECT_EQ(s.updateAllDns, 1);
  EXPECT_EQ(s.port, 42600u);
  EXPECT_EQ(FieldText(s.interfaceMac), "020000000002");
}

TEST(HaRecordLayout, DamagedCountsStayBounded) {
  struct Case {
    uint32_t serverCount;
    size_t servers;
  };
  // 0x7FFFFFFF is capped at 1024, past the input, so most servers are defaults. 0xFFFFFFFF and
  // 0x80000000 are negative and give 0.
  for (const Case c : {Case{0x7FFFFFFF, kMaxRecordEntries}, Case{0xFFFFFFFF, 0}, Case{0x80000000, 0}}) {
    auto g = StandbyGolden();
    g.U32(79, c.serverCount);
    EXPECT_EQ(ReadStandby(g.bytes).servers.size(), c.servers) << c.serverCount;
  }
  auto g = StandbyGolden();
  // 0x40000000 is positive, so it is capped at 1024 checks. The first check still reads its own
  // bytes.
  g.U32(83 + 273, 0x40000000);  // bound checks of the first server
  const StandbyFields s = ReadStandby(g.bytes);
  ASSERT_EQ(s.servers.size(), 2u);
  EXPECT_EQ(s.servers[0].boundChecks.size(), kMaxRecordEntries);
  EXPECT_EQ(s.servers[0].boundChecks[0].key, 0x1234u);
}

TEST(HaRecordLayout, ServerWithTwoBoundChecksTakes301BytesAndComesBackWithoutCounts) {
  StandbyFields f;
  MonitoredServer s;
  s.name = MakeField<128>("a");
  // The failure counts 5 and 9 are not stored, so they must read back as 0.
  s.boundChecks = {{5, 1, 1, 135}, {9, 2, 3, 142}};
  f.servers = {s};
  const auto bytes = Written(f);
  // 83 header + 277 server + 2 × 12 checks = 384.
  EXPECT_EQ(bytes.size(), 83u + 301u);
  const StandbyFields read = ReadStandby(bytes);
  ASSERT_EQ(read.servers[0].boundChecks.size(), 2u);
  EXPECT_EQ(read.servers[0].boundChecks[0].failureCount, 0u);
  EXPECT_EQ(read.servers[0].boundChecks[1].failureCount, 0u);
  EXPECT_EQ(read.servers[0].boundChecks[1].checkKind, 142u);
}

}  // namespace
}  // namespace velmora::ha
