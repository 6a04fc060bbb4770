/*
 * Checks the Conf.dat byte layout through EncodeConf and DecodeConf. The cases are a hand-built
 * golden file, the defaults, a round trip, a cut after every byte, damaged length fields and long
 * texts. DecodeConf returns how many of the 11 fields it read whole.
 */
#include <gtest/gtest.h>

#include "service/engine/settings/conf_file.h"

namespace velmora::engine {
namespace {

using Bytes = std::vector<uint8_t>;

// Every value is distinct so that a misplaced field shows; -1 gives four 0xFF bytes, and
// 0x01020304 shows the byte order.
ConfData Sample() {
  ConfData d;
  d.versionCheckDays = 7;
  d.logSizeLimit = 0x1234;
  d.lastVersionCheck = 0x01020304;
  d.forcedUpdateDays = 2;
  d.lastForcedUpdate = -1;
  d.eventMask = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  d.proxy = "px:8";
  d.consolePassword = "pw";
  d.retryLimit = 3;
  d.bindAddress = "10.0.0.1";
  d.haMode = 2;
  return d;
}

Bytes Golden() {
  // Integers take four bytes, least significant first (0x1234 gives 34 12 00 00); each text is a
  // four-byte length followed by its bytes, with no terminating zero.
  Bytes b = {7, 0, 0, 0, 0x34, 0x12, 0, 0, 4, 3, 2, 1, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
             1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
             4, 0, 0, 0, 'p', 'x', ':', '8',
             2, 0, 0, 0, 'p', 'w',
             3, 0, 0, 0};
  const std::string bind = "10.0.0.1";
  // The bind address is a fixed 32-byte field padded with zeros.
  for (size_t i = 0; i < 32; ++i) b.push_back(i < bind.size() ? static_cast<uint8_t>(bind[i]) : 0);
  for (int x : {2, 0, 0, 0}) b.push_back(static_cast<uint8_t>(x));
  return b;
}

TEST(ConfFile, EncodesTheGoldenLayout) {
  EXPECT_EQ(EncodeConf(Sample()), Golden());
  // 84 bytes: five integers, the 10-byte mask, two length-prefixed texts, the retry limit, the
  // bind address and haMode.
  EXPECT_EQ(Golden().size(), 20u + 10 + 8 + 6 + 4 + 32 + 4);
}

TEST(ConfFile, DefaultsEncodeEmptyTextsAsLengthZero) {
  const Bytes b = EncodeConf(ConfData());
  // With empty texts the file is 78 bytes: offsets 30 to 37 hold the two zero lengths, 38 to 41
  // the retry limit, and the bind address starts at 42.
  ASSERT_EQ(b.size(), 20u + 10 + 4 + 4 + 4 + 32 + 4);
  EXPECT_EQ(b[0], 10);               // version-check days
  EXPECT_EQ(b[4] | b[5] << 8, 10240);  // log limit
  EXPECT_EQ(Bytes(b.begin() + 30, b.begin() + 38), Bytes(8, 0));  // two empty texts
  EXPECT_EQ(std::string(b.begin() + 42, b.begin() + 51), "127.0.0.1");
}

TEST(ConfFile, RoundTrips) {
  ConfData back;
  EXPECT_EQ(DecodeConf(Golden(), back), 11);
  EXPECT_EQ(back, Sample());
}

// A file cut after any byte loads every field it holds whole and keeps defaults for the rest.
TEST(ConfFile, CutAnywhereKeepsDefaultsForMissingFields) {
  const Bytes full = Golden();
  // Offsets at which each of the 11 fields ends.
  const size_t ends[] = {4, 8, 12, 16, 20, 30, 38, 44, 48, 80, 84};
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    ConfData back;
    const int fields = DecodeConf(Bytes(full.begin(), full.begin() + static_cast<long>(cut)), back);
    int expected = 0;
    while (expected < 11 && ends[expected] <= cut) ++expected;
    ASSERT_EQ(fields, expected) << "cut at " << cut;
    ConfData want = ConfData();
    const ConfData s = Sample();
    if (fields > 0) want.versionCheckDays = s.versionCheckDays;
    if (fields > 1) want.logSizeLimit = s.logSizeLimit;
    if (fields > 2) want.lastVersionCheck = s.lastVersionCheck;
    if (fields > 3) want.forcedUpdateDays = s.forcedUpdateDays;
    if (fields > 4) want.lastForcedUpdate = s.lastForcedUpdate;
    if (fields > 5) want.eventMask = s.eventMask;
    if (fields > 6) want.proxy = s.proxy;
    if (fields > 7) want.consolePassword = s.consolePassword;
    if (fields > 8) want.retryLimit = s.retryLimit;
    if (fields > 9) want.bindAddress = s.bindAddress;
    if (fields > 10) want.haMode = s.haMode;
    EXPECT_EQ(back, want) << "cut at " << cut;
  }
}

TEST(ConfFile, EndingRightAfterTheProxyLoadsTheProxyAndDefaults) {
  const Bytes full = Golden();
  ConfData back;
  EXPECT_EQ(DecodeConf(Bytes(full.begin(), full.begin() + 38), back), 7);
  EXPECT_EQ(back.proxy, "px:8");
  EXPECT_EQ(back.consolePassword, "");
  // 1 is the default retry limit.
  EXPECT_EQ(back.retryLimit, 1);
  EXPECT_EQ(back.bindAddress, "127.0.0.1");
  EXPECT_EQ(back.haMode, 0u);
}

struct DamagedLength {
  const char* name;
  int32_t proxyLength;
  int fieldsRead;
};

class ConfFileDamagedLength : public ::testing::TestWithParam<DamagedLength> {};

// A proxy length that reaches past the end stops the reader there: no byte outside the file is
// read and the rest keeps its defaults.
TEST_P(ConfFileDamagedLength, StopsWithoutReadingPastTheEnd) {
  Bytes b = Golden();
  const int32_t len = GetParam().proxyLength;
  // Writes the length over offsets 30 to 33, least significant byte first.
  for (int i = 0; i < 4; ++i) b[30 + i] = static_cast<uint8_t>(static_cast<uint32_t>(len) >> (8 * i));
  ConfData back;
  EXPECT_EQ(DecodeConf(b, back), GetParam().fieldsRead);
  // Only the cases that stop before the proxy check that it and the later fields keep their
  // defaults.
  if (GetParam().fieldsRead == 6) {
    EXPECT_EQ(back.proxy, "");
    EXPECT_EQ(back.retryLimit, 1);
  }
}

// A length of 55 from offset 34 would end at 89, past the 84-byte file, so it stops the reader as
// 0x7FFFFFFF does; with -5 the proxy field counts as read and the reader stops at the next field.
INSTANTIATE_TEST_SUITE_P(Cases, ConfFileDamagedLength,
                         ::testing::Values(DamagedLength{"huge", 0x7FFFFFFF, 6},
                                           DamagedLength{"just_past_end", 55, 6},
                                           DamagedLength{"negative", -5, 7}),
                         [](const auto& tc) { return tc.param.name; });

TEST(ConfFile, TextsLongerThan260BytesThatTheWriterStoredReadBack) {
  ConfData d;
  d.proxy = std::string(1000, 'p');
  d.consolePassword = std::string(300, 'w');
  ConfData back;
  // Texts of 1000 and 300 bytes that the writer stored are read back as written.
  EXPECT_EQ(DecodeConf(EncodeConf(d), back), 11);
  EXPECT_EQ(back, d);
}

}  // namespace
}  // namespace velmora::engine
