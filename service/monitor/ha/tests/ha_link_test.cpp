// An active and a standby engine in one process, each with its link thread, joined over
// loopback: the key proof and hello, a fail-over by the DNS account and the fail-back, with the
// threads of both sides running at once.
#include <gtest/gtest.h>

#include "service/engine/core/tests/engine_fixture.h"
#include "protocol/wire/ha_link_codes.h"
#include "service/monitor/ha/ha_link_worker.h"
#include "testsupport/child_process.h"
#include "testsupport/ipv4.h"

namespace velmora::monitor {
namespace {

using namespace std::chrono_literals;
using engine::HaCommand;
using testing::WaitFor;

const LinkKey kKey(32, 0x42);

// One side: an engine, its standby server and its link thread.
struct Side {
  engine::EngineFixture f;
  StandbyServer server{f.engine};
  engine::WorkerPool<HaCommand> pool;
  explicit Side(LinkKey key)
      : pool([this, key] {
          return std::make_unique<HaLinkWorker>(f.engine, server, pool.Queue(),
                                                [key](std::string&) { return std::optional<LinkKey>(key); });
        }) {
    f.engine.RegisterQueue(engine::kPoolHaLink, &pool.Queue());
    pool.Start(1);
    pool.Queue().Push(HaCommand{engine::HA_CMD_ATTACH, 0, {}});
  }
  ~Side() {
    pool.Stop();
    server.Stop();
  }
  void Push(uint32_t command) { pool.Queue().Push(HaCommand{command, 0, {}}); }
  // Watches the server "web" (taken over by the account "home") and listens on `port`.
  bool Listen(uint16_t port) {
    StandbyFields s;
    s.port = port;
    s.listenAddress = testing::Ipv4("127.0.0.1");
    MonitoredServer web;
    web.name = MakeField<128>("web");
    web.dnsAccount = MakeField<128>("home");
    s.servers = {web};
    f.engine.Standby().SetFields(s);
    f.settings.SetHaMode(engine::HA_MODE_STANDBY);
    Push(engine::HA_CMD_START_LISTEN);
    return WaitFor([&] { return server.IsRunning(); }, 5s);
  }
  // Connects as the active node "web" to the standby on `port`.
  void Connect(uint16_t port) {
    ActiveFields a;
    a.standbyAddress = testing::Ipv4("127.0.0.1");
    a.standbyPort = port;
    a.computerId = MakeField<128>("web");
    f.engine.Active().SetFields(a);
    f.settings.SetHaMode(engine::HA_MODE_ACTIVE);
    Push(engine::HA_CMD_CONNECT);
  }
  bool AccountOn() { return f.engine.AccountUpdated(engine::kAllAccounts); }
};

uint16_t FreePort() {
  link::FramedSocket probe;
  if (!probe.Listen(0, "127.0.0.1", 1)) return 0;
  return probe.LocalPort();
}

TEST(HaLinkTest, HelloFailoverByAccountAndFailbackBetweenTwoEngines) {
  const uint16_t port = FreePort();
  ASSERT_NE(port, 0);
  Side standby(kKey);
  ASSERT_TRUE(standby.f.engine.AddListItem(records::ListType::kDdns,
                                           engine::Bytes(engine::Account(5, 1, "home", {}, false))));
  ASSERT_TRUE(standby.Listen(port));

  Side active(kKey);
  ASSERT_TRUE(active.f.engine.AddListItem(records::ListType::kDdns,
                                          engine::Bytes(engine::Account(5, 1, "home", {}, true))));
  active.Connect(port);
  ASSERT_TRUE(WaitFor([&] { return standby.f.engine.Standby().GetServerSession("web") != 0; }, 5s))
      << standby.f.LogText();
  EXPECT_TRUE(standby.server.HasActiveNodes());
  active.Push(engine::HA_CMD_HEARTBEAT);  // a connected active: nothing to do
  standby.Push(engine::HA_CMD_HEARTBEAT);  // to every session; the active ignores it

  standby.f.engine.RequestFailoverByName("web");
  ASSERT_TRUE(WaitFor([&] { return standby.f.settings.GetHaMode() == engine::HA_MODE_TAKEN_OVER; }, 5s))
      << standby.f.LogText() << active.f.LogText();
  EXPECT_TRUE(standby.AccountOn());
  EXPECT_TRUE(WaitFor([&] { return active.f.settings.GetHaMode() == engine::HA_MODE_OFFLINE; }, 5s));
  EXPECT_FALSE(active.AccountOn());

  active.Push(engine::HA_CMD_FAILBACK);
  ASSERT_TRUE(WaitFor([&] { return active.f.settings.GetHaMode() == engine::HA_MODE_ACTIVE; }, 5s))
      << standby.f.LogText() << active.f.LogText();
  EXPECT_TRUE(active.AccountOn());
  EXPECT_EQ(standby.f.settings.GetHaMode(), engine::HA_MODE_STANDBY);
  EXPECT_FALSE(standby.AccountOn());
}

TEST(HaLinkTest, ActiveWithAnotherKeyIsNotConnected) {
  const uint16_t port = FreePort();
  Side standby(kKey);
  ASSERT_TRUE(standby.Listen(port));
  Side active(LinkKey(32, 0x43));
  active.Connect(port);
  ASSERT_TRUE(WaitFor([&] { return active.f.LogText().find("does not hold this pair's key") != std::string::npos; },
                      8s));
  EXPECT_EQ(standby.f.engine.Standby().GetServerSession("web"), 0u);
  EXPECT_EQ(standby.f.LogText().find("web:"), std::string::npos);
}

// A raw client in the active's place: the heartbeat reaches it once it has proven the key and
// been greeted, and changes nothing on the standby.
TEST(HaLinkTest, HeartbeatReachesEveryGreetedActive) {
  const uint16_t port = FreePort();
  Side standby(kKey);
  ASSERT_TRUE(standby.Listen(port));
  link::FramedSocket client;
  ASSERT_TRUE(client.Connect(port, "127.0.0.1", 2s));
  const std::vector<uint8_t> mine(kChallengeSize, 7);
  ASSERT_TRUE(client.SendFrame(link::ProtocolMessage(2, HA_AUTH_CHALLENGE, mine).Serialise()));
  const auto next = [&]() -> std::optional<link::ProtocolMessage> {
    std::vector<uint8_t> payload;
    link::ProtocolMessage m;
    if (!client.ReceiveFrame(payload, 2s) || !m.Read(payload)) return std::nullopt;
    return m;
  };
  const auto answer = next();
  ASSERT_TRUE(answer && answer->Code() == HA_AUTH_ANSWER);
  const auto theirs = answer->Data().first(kChallengeSize);
  ASSERT_TRUE(CheckLinkProof(kKey, LinkRole::kStandby, mine, theirs, answer->Data().subspan(kChallengeSize)));
  ASSERT_TRUE(client.SendFrame(
      link::ProtocolMessage(2, HA_AUTH_PROOF, LinkProof(kKey, LinkRole::kActive, theirs, mine)).Serialise()));
  ASSERT_TRUE(client.SendFrame(link::ProtocolMessage(2, engine::HA_HELLO, std::vector<uint8_t>{'w', 'e', 'b', 0}).Serialise()));
  const auto init = next();
  ASSERT_TRUE(init);
  EXPECT_EQ(init->Code(), engine::HA_INIT);
  EXPECT_EQ(init->Data().size(), 12u);

  standby.Push(engine::HA_CMD_HEARTBEAT);
  const auto beat = next();
  ASSERT_TRUE(beat);
  EXPECT_EQ(beat->Code(), engine::HA_HEARTBEAT);
  EXPECT_EQ(standby.f.settings.GetHaMode(), engine::HA_MODE_STANDBY);
  EXPECT_FALSE(standby.f.engine.Standby().Pending());
}

}  // namespace
}  // namespace velmora::monitor
