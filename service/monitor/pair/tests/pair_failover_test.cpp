// The fail-over and fail-back procedures of both sides over a real engine, with the interfaces
// of a fake machine and a clock the test moves.
#include <gtest/gtest.h>

#include "platform/netif/fake_netif.h"
#include "platform/persist/atomic_file.h"
#include "platform/persist/le_writer.h"
#include "service/monitor/pair/tests/failover_fixture.h"
#include "protocol/records/record_ids.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "testsupport/ipv4.h"

namespace velmora::pair {
namespace {

using wire::ProtocolMessage;
using engine::Account;
using engine::Bytes;
using ha::MakeField;
using testing::Ipv4;

TEST(EngineFailover, BoundCheckWithThresholdTwoAsksForTheReleaseAtItsThirdFailure) {
  FailoverFixture f;
  f.Standby(ha::FAILOVER_ADD_IP, 5, {{0, 7, 2, 135}});
  f.pair.StandbyServerRunning(true);
  f.pair.RequestFailover(7, true, "192.0.2.7");
  f.pair.RequestFailover(7, true, "192.0.2.7");
  EXPECT_TRUE(f.Sent().empty());
  f.pair.RequestFailover(7, true, "192.0.2.7");
  const auto sent = f.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, HA_FAILOVER_REQUEST);
  EXPECT_TRUE(f.pair.Standby().Pending());
  EXPECT_NE(f.LogText().find("web: Failover requested: 192.0.2.7 failed 3 times, more than its threshold 2"),
            std::string::npos)
      << f.LogText();
  // Failures while the request is pending are not counted.
  f.pair.RequestFailover(7, true, "192.0.2.7");
  EXPECT_EQ(f.pair.Standby().FindServer("web")->boundChecks[0].failureCount, 3u);
  EXPECT_TRUE(f.Sent().empty());
}

// The one decision a failed check meets: only a trigger check on a standby whose server runs with
// a connected active node, and nothing pending, counts; each case is a fresh engine whose server
// "web" binds the key with threshold 0, so a counted failure asks for the release at once.
TEST(EngineFailover, FailedCheckAsksForAReleaseOnlyWhereEveryConditionHolds) {
  struct Case {
    const char* what;
    bool trigger;
    uint32_t mode;
    bool serverRunning;
    uint32_t session;
    bool pending;
    bool requested;
  };
  const Case cases[] = {
      {"all hold", true, HA_MODE_STANDBY, true, 5, false, true},
      {"no trigger", false, HA_MODE_STANDBY, true, 5, false, false},
      {"standalone", true, HA_MODE_STANDALONE, true, 5, false, false},
      {"active", true, HA_MODE_ACTIVE, true, 5, false, false},
      {"taken over", true, HA_MODE_TAKEN_OVER, true, 5, false, false},
      {"server stopped", true, HA_MODE_STANDBY, false, 5, false, false},
      {"no active connected", true, HA_MODE_STANDBY, true, 0, false, false},
      {"pending", true, HA_MODE_STANDBY, true, 5, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FailoverFixture f;
    f.Standby(ha::FAILOVER_ADD_IP, c.session, {{0, 7, 0, 135}});
    f.settings.SetHaMode(c.mode);
    f.pair.StandbyServerRunning(c.serverRunning);
    f.pair.Standby().SetPending(c.pending);
    f.pair.RequestFailover(7, c.trigger, "192.0.2.7");
    const auto sent = f.Sent();
    EXPECT_EQ(sent.size(), c.requested ? 1u : 0u);
    if (c.requested) {
      EXPECT_EQ(sent[0].first, HA_FAILOVER_REQUEST);
    }
    // A failure is counted only where the decision went on to the servers.
    EXPECT_EQ(f.pair.Standby().FindServer("web")->boundChecks[0].failureCount, c.requested ? 1u : 0u);
  }
}

// A server past its threshold whose active is not connected is not asked (another server's active
// is), and the log says so.
TEST(EngineFailover, ServerPastItsThresholdWithoutItsActiveIsNotAskedAndTheLogSaysWhy) {
  FailoverFixture f;
  f.Standby(ha::FAILOVER_ADD_IP, 0, {{0, 7, 0, 135}});
  auto fields = f.pair.Standby().Fields();
  ha::MonitoredServer other;
  other.name = MakeField<128>("mail");
  fields.servers.push_back(other);
  f.pair.Standby().SetFields(fields);
  f.pair.Standby().SetServerConnection("mail", 9, true, 0, 0);
  f.pair.StandbyServerRunning(true);
  f.pair.RequestFailover(7, true, "192.0.2.7");
  EXPECT_TRUE(f.Sent().empty());
  EXPECT_FALSE(f.pair.Standby().Pending());
  EXPECT_NE(f.LogText().find("web: Failover not requested, its active node is not connected: 192.0.2.7 failed 1 "
                             "times, more than its threshold 0"),
            std::string::npos)
      << f.LogText();
}

TEST(EngineFailover, UnansweredRequestIsTakenOverOnceItIsThreeSecondsOld) {
  FailoverFixture f;
  f.Standby(ha::FAILOVER_ADD_IP, 5);
  f.pair.RequestFailoverByName("web");
  ASSERT_EQ(f.Sent().size(), 1u);
  f.nowMs += 2999;
  f.pair.OnPendingFailoverTimer();
  EXPECT_TRUE(f.interfaces.Changes().empty());
  f.nowMs += 1;
  f.pair.OnPendingFailoverTimer();
  // The address is added and announced on the standby's interface.
  EXPECT_EQ(f.interfaces.Changes(), (std::vector<std::string>{"add 2 10.0.0.100/24", "announce 2 10.0.0.100"}));
  EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_TAKEN_OVER);
  EXPECT_FALSE(f.pair.Standby().Pending());
  EXPECT_TRUE(f.pair.Standby().FindServer("web")->takenOver);
  EXPECT_NE(f.LogText().find("web: Failover successfuly executed!"), std::string::npos);

  // Taken over: the loss of another active starts nothing.
  f.pair.OnActiveLost("other");
  EXPECT_FALSE(f.pair.Standby().Pending());
  EXPECT_EQ(f.interfaces.Changes().size(), 2u);
}

TEST(EngineFailover, ConsoleRequestForAnUnconnectedServerTakesItOverAtOnceAndAddressPresentIsNoFailback) {
  FailoverFixture f;
  f.Standby(ha::FAILOVER_ADD_IP, 0);
  f.interfaces.AddAddressRow({2, kProduction, 24});  // already there
  f.pair.RequestFailoverByName("web");
  EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_TAKEN_OVER);
  // Nothing is added, but the address is now the standby's to answer for.
  EXPECT_EQ(f.interfaces.Changes(), std::vector<std::string>{"announce 2 10.0.0.100"});
  // Nothing of the standby's own to give back: refused unless forced.
  EXPECT_FALSE(f.pair.HandleFailbackRequest("web"));
  EXPECT_NE(f.LogText().find("web: Error during failback operation."), std::string::npos);
  EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_TAKEN_OVER);
  f.pair.ForceHaMode(HA_MODE_STANDBY);
  EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_STANDBY);
  EXPECT_FALSE(f.pair.Standby().FindServer("web")->takenOver);
}

TEST(EngineFailover, DnsTakeoverSwitchesTheAccountOnAndFailbackOffAgain) {
  FailoverFixture f;
  f.AddAccount(false);
  f.Standby(ha::FAILOVER_DNS, 0);
  f.pair.OnActiveLost("web");
  EXPECT_TRUE(f.AccountEnabled());
  EXPECT_EQ(f.Drain(f.ddns).size(), 1u);  // its update is queued
  EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_TAKEN_OVER);

  const auto answer = f.pair.HandleFailbackRequest("web");
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, Triple(ha::FAILOVER_DNS, kProduction, kMask));
  EXPECT_FALSE(f.AccountEnabled());
  EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_STANDBY);
  EXPECT_NE(f.LogText().find("web: Failback successfuly executed!"), std::string::npos);
}

TEST(EngineFailover, ActiveAddsItsAddressAtInitAndDropsItWhenAskedToRelease) {
  FailoverFixture f;
  f.AddAccount(true);
  f.Active(1);
  f.pair.HandlePeerMessage(HA_EVT_MESSAGE,
                             LinkMessage(HA_INIT, Triple(ha::FAILOVER_ADD_IP, kProduction, kMask)));
  EXPECT_EQ(f.interfaces.Changes(), (std::vector<std::string>{"add 2 10.0.0.100/24", "announce 2 10.0.0.100"}));
  auto sent = f.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, HA_READY);
  EXPECT_EQ(f.pair.Active().ReleaseAction(), ha::FAILOVER_ADD_IP);

  f.pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_FAILOVER_REQUEST));
  EXPECT_EQ(f.interfaces.Changes().back(), "del 2 10.0.0.100/24");
  sent = f.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, HA_FAILOVER_DONE);
  EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_OFFLINE);
  EXPECT_FALSE(f.AccountEnabled());
  EXPECT_EQ(f.shutdowns, 1);  // shut down at fail-over
  EXPECT_NE(f.LogText().find("Failover successfuly executed!"), std::string::npos);

  // A second request finds nothing left to release.
  f.pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_FAILOVER_REQUEST));
  sent = f.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, HA_FAILOVER_FAILED);
}

TEST(EngineFailover, ShortInitGivesTheLinkUpAndForcedShutdownReportsItsResult) {
  FailoverFixture f;
  f.Active();
  f.pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_INIT, std::vector<uint8_t>(11, 0)));
  const auto jobs = f.Drain(f.ha);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].command, HA_CMD_DISCONNECT);
  EXPECT_NE(f.LogText().find("Error during initialization phase."), std::string::npos);

  f.shutdownWorks = false;
  f.pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_FORCE_SHUTDOWN));
  EXPECT_EQ(f.Sent().front().first, HA_FORCE_FAILED);
  EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_ACTIVE);
  f.shutdownWorks = true;
  f.pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_FORCE_SHUTDOWN));
  EXPECT_EQ(f.Sent().front().first, HA_FORCE_DONE);
  EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_OFFLINE);
}

TEST(EngineFailover, QueryIpActiveSwitchesItsInterfaceOffAndAForcedModeChangeOnAgain) {
  FailoverFixture f;
  f.Active();
  // The production interface may only be switched off while another one is left.
  f.pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_INIT, Triple(ha::FAILOVER_QUERY_IP, 0, 0)));
  EXPECT_EQ(f.Drain(f.ha).front().command, HA_CMD_DISCONNECT);
  netif::Interface other;
  other.index = 3;
  other.name = "eth1";
  other.hardwareAddress = {2, 0, 0, 0, 0, 0x0c};
  f.interfaces.AddInterface(other);
  f.pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_INIT, Triple(ha::FAILOVER_QUERY_IP, 0, 0)));
  auto sent = f.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, HA_READY);
  persist::LeWriter w;
  w.WriteU32(Ipv4("10.0.0.2"));
  w.WriteU32(kMask);
  EXPECT_EQ(sent[0].second, w.Take());
  f.pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_FAILOVER_REQUEST));
  EXPECT_EQ(f.interfaces.Changes(), std::vector<std::string>{"down 2"});
  EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_OFFLINE);

  EXPECT_EQ(f.pair.ChangeHaMode(HA_MODE_ACTIVE, wire::kSetModeUnlessFailedOver), HA_MODE_OFFLINE);  // refused
  EXPECT_EQ(f.pair.ChangeHaMode(HA_MODE_ACTIVE, wire::kForceMode), HA_MODE_ACTIVE);
  EXPECT_EQ(f.interfaces.Changes(), (std::vector<std::string>{"down 2", "up 2"}));
  EXPECT_EQ(f.pair.Active().ReleaseAction(), pair::kNoReleaseAction);
}

// The give-back announces the address on the active, which holds it again: the extra address it
// adds back, or the first address of the interface it switches on again.
TEST(EngineFailover, FailbackAnnouncesTheAddressTheActiveTakesBack) {
  {
    FailoverFixture f;
    f.Active();
    f.settings.SetHaMode(HA_MODE_OFFLINE);
    const auto back = Triple(ha::FAILOVER_ADD_IP, kProduction, kMask);
    f.pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_FAILBACK_OK, back));
    EXPECT_EQ(f.interfaces.Changes(), (std::vector<std::string>{"add 2 10.0.0.100/24", "announce 2 10.0.0.100"}));
    EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_ACTIVE);
  }
  {
    FailoverFixture f;
    f.Active();
    f.settings.SetHaMode(HA_MODE_OFFLINE);
    f.pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_FAILBACK_OK, Triple(ha::FAILOVER_QUERY_IP, 0, 0)));
    EXPECT_EQ(f.interfaces.Changes(), (std::vector<std::string>{"up 2", "announce 2 10.0.0.2"}));
    EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_ACTIVE);
  }
}

// An interface that cannot carry the announcement still takes the address over; the log says the
// announcement failed.
TEST(EngineFailover, TakeoverStandsWhenTheAnnouncementFails) {
  FailoverFixture f;
  netif::Interface nic;
  nic.index = 2;
  nic.name = "tun0";
  nic.hardwareAddress = {2, 0, 0, 0, 0, 0x0b};
  nic.type = netif::iftype::kTunnel;
  f.interfaces.AddInterface(nic);
  f.Standby(ha::FAILOVER_ADD_IP, 0);
  f.pair.OnActiveLost("web");
  EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_TAKEN_OVER);
  EXPECT_EQ(f.interfaces.Changes(), (std::vector<std::string>{"add 2 10.0.0.100/24", "announce 2 10.0.0.100"}));
  EXPECT_NE(f.LogText().find("The production address 10.0.0.100 could not be announced on its interface"),
            std::string::npos)
      << f.LogText();
}

// A standby that took the address over and restarts still knows the address is its own: the
// fail-back gives it back without a forced mode change. A remembered address that the interface
// no longer holds is dropped.
TEST(EngineFailover, RestartedStandbyGivesBackTheAddressItTookOver) {
  FailoverFixture f;
  f.Standby(ha::FAILOVER_ADD_IP, 0);
  ASSERT_TRUE(f.pair.SetStandbyData(f.pair.GetStandbyText()));
  f.pair.OnActiveLost("web");
  ASSERT_EQ(f.settings.GetHaMode(), HA_MODE_TAKEN_OVER);
  {
    RestartedNode restarted(f);
    ASSERT_TRUE(restarted.pair.Standby().FindServer("web")->takenOver);
    const auto answer = restarted.pair.HandleFailbackRequest("web");
    ASSERT_TRUE(answer) << f.LogText();
    EXPECT_EQ(*answer, Triple(ha::FAILOVER_ADD_IP, kProduction, kMask));
    EXPECT_EQ(f.interfaces.Changes().back(), "del 2 10.0.0.100/24");
    EXPECT_FALSE(restarted.pair.Standby().FindServer("web")->takenOver);
  }
  // Given back: a further restart has nothing left to give back.
  EXPECT_FALSE(RestartedNode(f).pair.Standby().FindServer("web")->takenOver);

  // Taken over again, but the address is gone from the interface before the restart.
  {
    RestartedNode again(f);
    again.pair.OnActiveLost("web");
    ASSERT_EQ(again.settings.GetHaMode(), HA_MODE_TAKEN_OVER);
  }
  ASSERT_TRUE(f.interfaces.DeleteAddress(2, kProduction, 24));
  RestartedNode last(f);
  EXPECT_EQ(last.pair.Standby().FindServer("web")->takeoverContext, 0u);
  const auto file = persist::ReadFile(f.settings.GetDataFolder() + kTakenOverFile);
  ASSERT_TRUE(file);
  EXPECT_EQ(ReadTakenOverAddresses(*file, 1), std::vector<TakenOverAddress>{});
}

// A link made again while this node still holds the extra address it added (its link ended by a
// broken frame, which keeps it): a new HA_INIT keeps the address as it is, and HA_INIT_TAKEN_OVER
// drops it, since the standby holds the address now.
TEST(EngineFailover, AnAddressStillHeldIsKeptAtInitAndDroppedWhenTheStandbyTookOver) {
  FailoverFixture f;
  f.Active();
  const auto init = LinkMessage(HA_INIT, Triple(ha::FAILOVER_ADD_IP, kProduction, kMask));
  f.pair.HandlePeerMessage(HA_EVT_MESSAGE, init);
  f.pair.HandlePeerMessage(HA_EVT_MESSAGE, init);
  EXPECT_EQ(f.interfaces.Changes(),
            (std::vector<std::string>{"add 2 10.0.0.100/24", "announce 2 10.0.0.100", "announce 2 10.0.0.100"}));
  auto sent = f.Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].first, HA_READY);

  const auto takenOver = Triple(ha::FAILOVER_ADD_IP, kProduction, kMask);
  f.pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_INIT_TAKEN_OVER, takenOver));
  EXPECT_EQ(f.interfaces.Changes().back(), "del 2 10.0.0.100/24");
  EXPECT_EQ(f.pair.ClaimWatchInterface(), 0u);
  EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_OFFLINE);
  EXPECT_TRUE(f.Sent().empty());  // no HA_READY for a node taken over
}

// A disconnect asked for drops the extra address; so does a standby that says it took over. The
// link ending by itself is no event here: the address stays (see the link tests).
TEST(EngineFailover, OnlyAnAskedDisconnectOrATakeoverDropsTheExtraAddress) {
  FailoverFixture f;
  f.Active();
  const auto init = LinkMessage(HA_INIT, Triple(ha::FAILOVER_ADD_IP, kProduction, kMask));
  f.pair.HandlePeerMessage(HA_EVT_MESSAGE, init);
  ASSERT_EQ(f.pair.ClaimWatchInterface(), 2u);
  f.pair.HandlePeerMessage(HA_EVT_DISCONNECTED, LinkMessage(0));
  EXPECT_EQ(f.interfaces.Changes().back(), "del 2 10.0.0.100/24");
  EXPECT_EQ(f.pair.Active().ReleaseAction(), kNoReleaseAction);
  EXPECT_EQ(f.pair.ClaimWatchInterface(), 0u);
}

// Every failed take-over and give-back logs its cause right after its line: no interface text,
// no such interface, the kernel's error for the address change, no such account.
TEST(EngineFailover, FailedTakeoversAndGiveBacksSayWhy) {
  struct Case {
    const char* what;
    void (*arrange)(FailoverFixture& f);
    void (*act)(FailoverFixture& f);
    const char* line;
    const char* cause;
  };
  const Case cases[] = {
      {"take-over without an interface text",
       [](FailoverFixture& f) {
         f.Standby(ha::FAILOVER_ADD_IP, 0);
         auto fields = f.pair.Standby().Fields();
         fields.interfaceMac = {};
         f.pair.Standby().SetFields(fields);
       },
       [](FailoverFixture& f) { f.pair.OnActiveLost("web"); }, "web: Error during failover operation.",
       "web: cause: no interface is set for the addresses this standby takes over"},
      {"take-over on an interface that is not there",
       [](FailoverFixture& f) {
         f.Standby(ha::FAILOVER_ADD_IP, 0);
         auto fields = f.pair.Standby().Fields();
         fields.interfaceMac = MakeField<64>("0200000000FF");
         f.pair.Standby().SetFields(fields);
       },
       [](FailoverFixture& f) { f.pair.OnActiveLost("web"); }, "web: Error during failover operation.",
       "web: cause: no interface has the physical address \"0200000000FF\""},
      {"take-over the kernel refuses",
       [](FailoverFixture& f) {
         f.Standby(ha::FAILOVER_ADD_IP, 0);
         f.interfaces.FailChanges(true);
       },
       [](FailoverFixture& f) { f.pair.OnActiveLost("web"); }, "web: Error during failover operation.",
       "web: cause: eth0 refused 10.0.0.100/24: Operation not permitted"},
      {"take-over by an account that is not there", [](FailoverFixture& f) { f.Standby(ha::FAILOVER_DNS, 0); },
       [](FailoverFixture& f) { f.pair.OnActiveLost("web"); }, "web: Error during failover operation.",
       "web: cause: no dynamic-DNS account is named \"home\""},
      {"give-back the kernel refuses",
       [](FailoverFixture& f) {
         f.Standby(ha::FAILOVER_ADD_IP, 0);
         f.pair.OnActiveLost("web");
         f.interfaces.FailChanges(true);
       },
       [](FailoverFixture& f) { f.pair.HandleFailbackRequest("web"); }, "web: Error during failback operation.",
       "web: cause: eth0 refused to delete 10.0.0.100/24: Operation not permitted"},
      {"release the kernel refuses",
       [](FailoverFixture& f) {
         f.Active();
         f.pair.HandlePeerMessage(HA_EVT_MESSAGE,
                                  LinkMessage(HA_INIT, Triple(ha::FAILOVER_ADD_IP, kProduction, kMask)));
         f.interfaces.FailChanges(true);
       },
       [](FailoverFixture& f) { f.pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_FAILOVER_REQUEST)); },
       "Error during failover operation. Start abort procedure.",
       "Cause: eth0 refused to delete 10.0.0.100/24: Operation not permitted"},
      {"take-back on an interface that is not there",
       [](FailoverFixture& f) {
         f.Active();
         auto fields = f.pair.Active().Fields();
         fields.interfaceMac = MakeField<64>("0200000000FF");
         f.pair.Active().SetFields(fields);
       },
       [](FailoverFixture& f) {
         f.pair.HandlePeerMessage(HA_EVT_MESSAGE,
                                  LinkMessage(HA_FAILBACK_OK, Triple(ha::FAILOVER_ADD_IP, kProduction, kMask)));
       },
       "Error during failback operation.", "Cause: no interface has the physical address \"0200000000FF\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FailoverFixture f;
    c.arrange(f);
    c.act(f);
    const std::string log = f.LogText();
    const size_t line = log.find(std::string(c.line) + "\n");
    ASSERT_NE(line, std::string::npos) << log;
    const size_t next = log.find('\n', line) + 1;
    EXPECT_NE(log.find(std::string(c.cause) + "\n", next), std::string::npos) << log;
    // Right after it: the cause's line is the next one (the log's lines begin with their time).
    EXPECT_EQ(log.find('\n', next), log.find(std::string(c.cause) + "\n", next) + std::string(c.cause).size());
  }
}

// A take-over announces the address at once and again 1, 3, 7 and 15 s later; a link of that
// active made again announces it anew. A server given back is no longer announced.
TEST(EngineFailover, TheStandbyRepeatsItsAnnouncementAndAgainWhenTheActiveIsBack) {
  FailoverFixture f;
  f.Standby(ha::FAILOVER_ADD_IP, 0);
  f.pair.OnActiveLost("web");
  const auto announcements = [&] {
    const auto changes = f.interfaces.Changes();
    return std::count(changes.begin(), changes.end(), "announce 2 10.0.0.100");
  };
  EXPECT_EQ(announcements(), 1);
  std::vector<int64_t> heardAt;
  for (int64_t second = 1; second <= 20; ++second) {
    f.nowMs += 1000;
    const auto before = announcements();
    f.pair.OnAnnouncementTimer();
    if (announcements() > before) heardAt.push_back(second);
  }
  EXPECT_EQ(heardAt, (std::vector<int64_t>{1, 3, 7, 15}));

  f.pair.AnnounceTakenOver("web");  // its active links again
  EXPECT_EQ(announcements(), 6);
  ASSERT_TRUE(f.pair.HandleFailbackRequest("web"));
  f.nowMs += 20'000;
  f.pair.OnAnnouncementTimer();
  f.pair.AnnounceTakenOver("web");
  EXPECT_EQ(announcements(), 6);
}

}  // namespace
}  // namespace velmora::pair
