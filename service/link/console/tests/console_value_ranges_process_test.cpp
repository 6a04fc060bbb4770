// A real velmora refuses the values it cannot use, whoever sends them (an older console, a hostile
// client, a damaged file): a standby port over 65535 is neither stored nor listened on cut to 16
// bits, a log size limit of 0 never empties the log, an interval under its least never runs.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/machine_root.h"
#include "platform/persist/atomic_file.h"
#include "platform/persist/le_writer.h"
#include "plugins/common/value_ranges.h"
#include "protocol/ha/ha_mode.h"
#include "protocol/ha/ha_notices.h"
#include "protocol/ha/ha_records.h"
#include "protocol/records/ip_detection_method_fields.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "service/engine/settings/conf_file.h"
#include "service/engine/settings/service_settings.h"
#include "service/monitor/pair/link_key.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/temp_root.h"

namespace velmora::link {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr const char* kPairKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n";
// 108767 cut to 16 bits.
constexpr uint32_t kWidePort = 108767;
constexpr uint16_t kWrappedPort = 43231;

Bytes StandbyRecord(uint32_t port) {
  ha::StandbyFields standby;
  standby.port = port;
  persist::LeWriter w;
  ha::WriteStandby(w, standby);
  return w.Take();
}

// Whether anything accepts a TCP connection on the loopback at `port`.
bool SomethingListensOn(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

std::optional<uint32_t> U32Answer(testing::ConsoleClient& c, uint16_t ask, uint16_t answer) {
  if (!c.Send(ask)) return std::nullopt;
  const auto message = c.Expect(wire::MSG_KIND_DATA, answer);
  if (!message) return std::nullopt;
  return wire::ReadU32Data(*message);
}

class ConsoleValueRanges : public ::testing::Test {
 protected:
  // A standby node with the pair's key, and `standbyFile` as its Stdby.dat when given.
  void StartStandby(const Bytes& standbyFile = {}) {
    engine::ServiceSettings settings;
    settings.Load();
    settings.SetHaMode(ha::HA_MODE_STANDBY);
    ASSERT_TRUE(settings.Save());
    ASSERT_TRUE(machine::EnsureFolder(machine::RegistryFolder(), 0755));
    ASSERT_TRUE(persist::WriteFileAtomic(pair::LinkKeyPath(), kPairKey, 0600));
    if (!standbyFile.empty()) {
      ASSERT_TRUE(persist::WriteFileAtomic(settings.GetDataFolder() + "Stdby.dat", standbyFile));
    }
    ASSERT_TRUE(velmora.Start()) << velmora.Log();
    ASSERT_TRUE(console.Connect(velmora.Port()));
    ASSERT_TRUE(console.Login(velmora.Password()));
  }

  // Asks the standby server to listen; the state it reports.
  std::optional<uint32_t> Listen() {
    if (!console.Send(wire::MSG_STANDBY_LISTEN, wire::U32Data(ha::HA_LISTENING))) return std::nullopt;
    const auto state = console.Expect(wire::MSG_KIND_DATA, wire::MSG_STANDBY_LISTEN_STATE);
    if (!state) return std::nullopt;
    return wire::ReadU32Data(*state);
  }

  // Whether the service's log comes to hold `text`, waiting for its writer (generously).
  bool LogSays(const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (velmora.Log().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
  testing::ConsoleClient console;
};

TEST_F(ConsoleValueRanges, AStandbyPortOver65535IsRefusedAndNeverListenedOnCut) {
  ASSERT_NO_FATAL_FAILURE(StartStandby());
  ASSERT_FALSE(SomethingListensOn(kWrappedPort)) << "the port the test watches is in use";
  for (const uint32_t port : {kWidePort, 0u}) {
    ASSERT_TRUE(console.Send(wire::MSG_SET_STANDBY, StandbyRecord(port)));
    // A failed change has no answer; the record is the one before.
    EXPECT_FALSE(console.Expect(wire::MSG_KIND_DATA, wire::MSG_STANDBY_SETTINGS, 1s)) << port;
    ASSERT_TRUE(console.Send(wire::MSG_GET_STANDBY));
    const auto record = console.Expect(wire::MSG_KIND_DATA, wire::MSG_STANDBY_SETTINGS);
    ASSERT_TRUE(record);
    EXPECT_EQ(ha::ReadStandby(record->Data()).port, ha::kDefaultStandbyPort) << port;
    EXPECT_TRUE(LogSays("the port " + std::to_string(port) + " is not one from 1 to 65535"))
        << velmora.Log();
  }
  // A port it can use is stored as sent.
  ASSERT_TRUE(console.Send(wire::MSG_SET_STANDBY, StandbyRecord(65535)));
  const auto stored = console.Expect(wire::MSG_KIND_DATA, wire::MSG_STANDBY_SETTINGS);
  ASSERT_TRUE(stored);
  EXPECT_EQ(ha::ReadStandby(stored->Data()).port, 65535u);
  EXPECT_FALSE(SomethingListensOn(kWrappedPort));
}

// A Stdby.dat written by an older console holds the wide port: the standby does not listen at all.
TEST_F(ConsoleValueRanges, AStoredStandbyPortOver65535IsNotListenedOn) {
  ASSERT_NO_FATAL_FAILURE(StartStandby(StandbyRecord(kWidePort)));
  EXPECT_EQ(Listen(), ha::HA_NOT_LISTENING);
  EXPECT_FALSE(SomethingListensOn(kWrappedPort));
  EXPECT_TRUE(LogSays("standby server not started: the port 108767 is not one from 1 to 65535"))
      << velmora.Log();
}

TEST_F(ConsoleValueRanges, SettingsOutsideTheirRangesAreRefusedAndTheLogKeepsItsLines) {
  ASSERT_NO_FATAL_FAILURE(StartStandby());
  const struct {
    uint16_t set, get, answer;
    uint32_t refused;
    uint32_t kept;
  } cases[] = {
      {wire::MSG_SET_LOG_LIMIT, wire::MSG_GET_LOG_LIMIT, wire::MSG_LOG_LIMIT, 0, engine::kDefaultLogSizeLimit},
      {wire::MSG_SET_LOG_LIMIT, wire::MSG_GET_LOG_LIMIT, wire::MSG_LOG_LIMIT, 1023, engine::kDefaultLogSizeLimit},
      {wire::MSG_SET_VERSION_CHECK_DAYS, wire::MSG_GET_VERSION_CHECK_DAYS, wire::MSG_VERSION_CHECK_DAYS, 0xFFFFFFFF,
       engine::kDefaultVersionCheckDays},
      {wire::MSG_SET_RETRY_LIMIT, wire::MSG_GET_RETRY_LIMIT, wire::MSG_RETRY_LIMIT, 0x80000000,
       engine::kDefaultRetryLimit},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(console.Send(c.set, wire::U32Data(c.refused)));
    EXPECT_EQ(U32Answer(console, c.get, c.answer), c.kept) << c.set << " " << c.refused;
  }
  EXPECT_TRUE(LogSays("log size limit to 0 was refused")) << velmora.Log();
  // The trim the console asks for keeps the log's lines under the limit in force.
  const auto size = U32Answer(console, wire::MSG_TRIM_LOG, wire::MSG_LOG_SIZE);
  ASSERT_TRUE(size);
  EXPECT_GT(*size, 0u);
  EXPECT_TRUE(LogSays("log size limit to 1023 was refused")) << velmora.Log();
  // The least limit that works is taken as sent.
  ASSERT_TRUE(console.Send(wire::MSG_SET_LOG_LIMIT, wire::U32Data(plugins::kLogLimitRange.least)));
  EXPECT_EQ(U32Answer(console, wire::MSG_GET_LOG_LIMIT, wire::MSG_LOG_LIMIT), plugins::kLogLimitRange.least);
}

// Each source's method is refused under the least interval its view states (the web page's
// 600 s, the others' 60 s) and taken from it.
TEST_F(ConsoleValueRanges, ADetectionMethodUnderItsSourcesLeastIntervalIsRefused) {
  ASSERT_NO_FATAL_FAILURE(StartStandby());
  const auto method = [](int32_t source, int32_t interval) {
    records::IpDetectionMethodFields fields;
    fields.pluginId = static_cast<uint32_t>(source);
    fields.name = records::ByteString::FromText("method " + std::to_string(source));
    fields.interval = interval;
    persist::LeWriter w;
    records::WriteFields(w, fields);
    return w.Take();
  };
  // Answers keep the order of their requests: a change answered at all is answered before the
  // version asked after it.
  const auto answered = [&](uint16_t code) {
    bool seen = false;
    if (!console.Send(wire::MSG_GET_VERSION)) return true;
    while (const auto m = console.Receive()) {
      if (m->Kind() != wire::MSG_KIND_DATA) continue;
      if (m->Code() == code) seen = true;
      if (m->Code() == wire::MSG_VERSION) return seen;
    }
    return true;
  };
  const struct {
    int32_t source;
    int32_t least;
  } sources[] = {{plugins::kSourceRemote, 600}, {plugins::kSourceLocal, 60}, {plugins::kSourceSnmp, 60}};
  for (const auto& s : sources) {
    EXPECT_EQ(plugins::LeastDetectionInterval(s.source), s.least);
    for (const int32_t interval : {0, 5, plugins::kLeastDetectionInterval, s.least - 1}) {
      if (interval >= s.least) continue;
      ASSERT_TRUE(console.Send(wire::MSG_IPDET_ADD, method(s.source, interval)));
      EXPECT_FALSE(answered(wire::MSG_IPDET_ADD)) << s.source << " " << interval;
    }
    ASSERT_TRUE(console.Send(wire::MSG_IPDET_ADD, method(s.source, s.least)));
    EXPECT_TRUE(answered(wire::MSG_IPDET_ADD)) << s.source;
    // A change of the stored method to less is refused too.
    ASSERT_TRUE(console.Send(wire::MSG_IPDET_MODIFY, method(s.source, s.least - 1)));
    EXPECT_FALSE(answered(wire::MSG_IPDET_MODIFY)) << s.source;
  }
  EXPECT_TRUE(LogSays("interval of 5 seconds is below the least of 60")) << velmora.Log();
  EXPECT_TRUE(LogSays("interval of 599 seconds is below the least of 600")) << velmora.Log();
}

// A Conf.dat written with a limit of 0 (by an older console) is read with the default limit.
TEST(ConsoleValueRangesFile, AStoredLogLimitOf0IsReplacedByTheDefault) {
  testing::TempMachineRoot root;
  {
    engine::ServiceSettings settings;
    settings.Load();
    settings.SetLogSizeLimit(0);
    ASSERT_TRUE(settings.Save());
  }
  engine::ServiceSettings settings;
  const auto notes = settings.Load();
  EXPECT_EQ(settings.GetLogSizeLimit(), engine::kDefaultLogSizeLimit);
  bool said = false;
  for (const auto& note : notes) said = said || note.find("The log size limit 0 in Conf.dat") != std::string::npos;
  EXPECT_TRUE(said);
}

}  // namespace
}  // namespace velmora::link
