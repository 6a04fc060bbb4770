// Another machine claiming the production address, and the one way out of the production role,
// over a real engine with the interfaces of a fake machine and a clock the test moves: what is
// sent, changed, logged and raised, at the exact moment it is due.
#include <gtest/gtest.h>

#include <algorithm>

#include "plugins/common/event_table.h"
#include "service/monitor/pair/tests/failover_fixture.h"

namespace velmora::pair {
namespace {

const netif::HardwareAddress kOwn{2, 0, 0, 0, 0, 0x0b};
const netif::HardwareAddress kStranger{2, 0, 0, 0, 0, 0x1a};

// An ARP packet from `from` that says it has `address`: an announcement (request or reply), or
// a reply to this node's probe.
netif::HeardArp Claim(uint16_t operation, const netif::HardwareAddress& from, uint32_t address = kProduction) {
  netif::HeardArp arp;
  arp.operation = operation;
  arp.senderHardware = from;
  arp.sender = arp.target = address;
  if (operation == netif::kArpReply) arp.targetHardware = from;
  return arp;
}

netif::HeardArp AnswerToProbe(const netif::HardwareAddress& from, uint32_t address = kProduction) {
  netif::HeardArp arp;
  arp.operation = netif::kArpReply;
  arp.senderHardware = from;
  arp.sender = address;
  arp.targetHardware = kOwn;
  arp.target = 0;
  return arp;
}

// An active that added the production address at the standby's greeting (heard now), with an
// account that it updates and a notifier for every fail-over event.
struct ActiveFixture : FailoverFixture {
  explicit ActiveFixture(uint32_t procedure = ha::FAILOVER_ADD_IP, uint8_t shutdownAtFailover = 0) {
    AddAccount(true);
    engine::EventMask mask{};
    for (const auto code : {plugins::EVT_FAILOVER_COMMAND_OK, plugins::EVT_FAILOVER_COMMAND_FAILED}) {
      plugins::EnableEvent(mask, code, true);
    }
    settings.SetEventMask(mask);
    EXPECT_TRUE(engine.AddListItem(records::ListType::kNotification, engine::Bytes(engine::Notifier(1, "mail"))));
    Active(shutdownAtFailover);
    netif::Interface other;
    other.index = 3;
    other.name = "eth1";
    interfaces.AddInterface(other);  // a production interface may be switched off only beside another
    pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_INIT, Triple(procedure, kProduction, kMask)));
    EXPECT_EQ(pair.ClaimWatchInterface(), procedure == ha::FAILOVER_DNS ? 0u : 2u);  // its production interface
    Settle();
  }
  // What the interfaces were asked since the last look.
  std::vector<std::string> NewChanges() {
    const auto all = interfaces.Changes();
    std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end());
    seen_ = all.size();
    return fresh;
  }
  // The events raised since the last look.
  std::vector<uint16_t> Events() {
    std::vector<uint16_t> codes;
    for (const auto& job : Drain(notifications)) codes.push_back(job.code);
    return codes;
  }
  void Settle() {
    NewChanges();
    Events();
    Drain(ha);
  }
  size_t Logged(const std::string& part) {
    const std::string text = LogText();
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

 private:
  size_t seen_ = 0;
};

// While the standby is linked, another machine announcing the production address (a request or
// a reply) is a conflict: the address stays, is announced again at once, and the claimer is
// logged and raised. Further claims within a second are answered by one more announcement a
// second after the first; the log and the event come again only a minute later.
TEST(PairClaims, AClaimWhileTheStandbyIsLinkedIsAConflictTheActiveDefends) {
  for (const uint16_t operation : {netif::kArpRequest, netif::kArpReply}) {
    SCOPED_TRACE(operation);
    ActiveFixture f;
    f.pair.OnArpHeard(Claim(operation, kStranger));
    EXPECT_EQ(f.NewChanges(), std::vector<std::string>{"announce 2 10.0.0.100"});
    EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_ACTIVE);
    EXPECT_TRUE(f.AccountEnabled());
    EXPECT_EQ(f.pair.ClaimWatchInterface(), 2u);
    EXPECT_EQ(f.Logged("Address conflict: the production address 10.0.0.100 is announced by the physical address "
                       "02000000001A; this node keeps the address and announces it again"),
              1u)
        << f.LogText();
    const auto jobs = f.Drain(f.notifications);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].group, plugins::EVG_FAILOVER);
    EXPECT_EQ(jobs[0].code, plugins::EVT_FAILOVER_COMMAND_FAILED);
    ASSERT_TRUE(jobs[0].detail);
    EXPECT_EQ(jobs[0].detail->host, "10.0.0.100");
    EXPECT_EQ(jobs[0].detail->data, "02000000001A");

    f.nowMs += 400;
    f.pair.OnArpHeard(Claim(operation, kStranger));
    EXPECT_TRUE(f.NewChanges().empty());
    EXPECT_EQ(f.pair.OnClaimTimer(), std::chrono::milliseconds(600));
    f.nowMs += 599;
    EXPECT_EQ(f.pair.OnClaimTimer(), std::chrono::milliseconds(1));
    EXPECT_TRUE(f.NewChanges().empty());
    f.nowMs += 1;
    EXPECT_EQ(f.pair.OnClaimTimer(), std::nullopt);
    EXPECT_EQ(f.NewChanges(), std::vector<std::string>{"announce 2 10.0.0.100"});
    EXPECT_TRUE(f.Events().empty());

    f.nowMs += 58'999;  // a minute after the first report, but one millisecond
    f.pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_HEARTBEAT));
    f.pair.OnArpHeard(Claim(operation, kStranger));
    EXPECT_TRUE(f.Events().empty());
    f.nowMs += 1;
    f.pair.OnArpHeard(Claim(operation, kStranger));
    EXPECT_EQ(f.Events(), std::vector<uint16_t>{plugins::EVT_FAILOVER_COMMAND_FAILED});
    EXPECT_EQ(f.Logged("Address conflict:"), 2u);
    EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_ACTIVE);
    EXPECT_EQ(f.shutdowns, 0);
  }
}

// Packets that claim nothing: this node's own, and other addresses; and a node that holds
// nothing (the account procedure, or the address given up) listens to nothing.
TEST(PairClaims, WhatIsNoClaimChangesNothing) {
  {
    ActiveFixture f;
    f.pair.OnArpHeard(Claim(netif::kArpRequest, kOwn));
    f.pair.OnArpHeard(Claim(netif::kArpReply, kStranger, Ipv4("10.0.0.3")));
    f.pair.OnLinkEnded();
    f.Settle();  // the link's own check
    f.pair.OnArpHeard(AnswerToProbe(kOwn));
    EXPECT_TRUE(f.NewChanges().empty());
    EXPECT_TRUE(f.Events().empty());
    EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_ACTIVE);
  }
  ActiveFixture dns(ha::FAILOVER_DNS);  // the fixture looks that it holds nothing
}

// The standby heard last more than its heartbeat period ago no longer counts as linked: a claim
// then is checked as when the link is down.
TEST(PairClaims, AStandbyNotHeardForItsHeartbeatPeriodIsNotLinked) {
  ActiveFixture f;
  f.nowMs += std::chrono::duration_cast<std::chrono::milliseconds>(kHeartbeatPeriod).count() + 1000;
  f.pair.OnArpHeard(Claim(netif::kArpRequest, kStranger));
  EXPECT_EQ(f.NewChanges(), std::vector<std::string>{"announce 2 10.0.0.100"});
  f.nowMs += 1;
  f.pair.OnArpHeard(Claim(netif::kArpRequest, kStranger));
  EXPECT_EQ(f.NewChanges(), std::vector<std::string>{"probe 2 10.0.0.100"});
}

// While the link is down a claim is checked: the node keeps the address and sends three probes
// half a second apart. When nobody answers, the claim was a conflict: 1.5 s after it the
// address is announced again, the claimer logged and raised. Not a moment earlier, and the node
// stays the pair's active all along.
TEST(PairClaims, AClaimNobodyAnswersForWhileTheLinkIsDownIsDefendedAfterTheCheck) {
  ActiveFixture f;
  f.pair.OnLinkEnded();
  EXPECT_EQ(f.NewChanges(), std::vector<std::string>{"probe 2 10.0.0.100"});  // the link's own check
  EXPECT_EQ(f.pair.OnClaimTimer(), std::chrono::milliseconds(500));
  for (int probe = 2; probe <= 3; ++probe) {
    f.nowMs += 500;
    EXPECT_EQ(f.pair.OnClaimTimer(), std::chrono::milliseconds(500));
    EXPECT_EQ(f.NewChanges(), std::vector<std::string>{"probe 2 10.0.0.100"});
  }
  f.nowMs += 500;
  EXPECT_EQ(f.pair.OnClaimTimer(), std::nullopt);
  EXPECT_TRUE(f.NewChanges().empty()) << "a check without a claim ends quietly";

  f.pair.OnArpHeard(Claim(netif::kArpRequest, kStranger));
  f.pair.OnArpHeard(Claim(netif::kArpReply, kStranger));
  EXPECT_EQ(f.NewChanges(), std::vector<std::string>{"probe 2 10.0.0.100"});
  for (const int64_t step : {499, 1, 499, 1, 499}) {
    f.nowMs += step;
    f.pair.OnClaimTimer();
  }
  EXPECT_EQ(f.NewChanges(), (std::vector<std::string>{"probe 2 10.0.0.100", "probe 2 10.0.0.100"}));
  EXPECT_TRUE(f.Events().empty());
  EXPECT_EQ(f.pair.OnClaimTimer(), std::chrono::milliseconds(1));
  f.nowMs += 1;
  EXPECT_EQ(f.pair.OnClaimTimer(), std::nullopt);
  EXPECT_EQ(f.NewChanges(), std::vector<std::string>{"announce 2 10.0.0.100"});
  EXPECT_EQ(f.Events(), std::vector<uint16_t>{plugins::EVT_FAILOVER_COMMAND_FAILED});
  EXPECT_EQ(f.Logged("is announced by the physical address 02000000001A"), 1u);
  EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_ACTIVE);
  EXPECT_TRUE(f.AccountEnabled());
}

// While the link is down, a claim heard after the check's last probe was not asked by any probe:
// it gets a check of its own (probes at once and half a second apart, its end 1.5 s after the
// claim), so that a machine that really holds the address answers. A claimer asked already gets
// no further check; when nobody answers, the last claimer is the conflict.
TEST(PairClaims, AClaimAfterTheLastProbeOfACheckGetsACheckOfItsOwn) {
  const netif::HardwareAddress kThird{2, 0, 0, 0, 0, 0x3c};
  for (const bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "the third host answers" : "nobody answers");
    ActiveFixture f;
    f.pair.OnLinkEnded();  // the link's own check: probes now, after 0.5 and after 1 s
    for (int probe = 2; probe <= 3; ++probe) {
      f.nowMs += 500;
      f.pair.OnClaimTimer();
    }
    EXPECT_EQ(f.NewChanges(), std::vector<std::string>(3, "probe 2 10.0.0.100"));
    f.nowMs += 250;  // 1.25 s into the check: a third host configures the address and says so
    f.pair.OnArpHeard(Claim(netif::kArpRequest, kThird));
    EXPECT_EQ(f.NewChanges(), std::vector<std::string>{"probe 2 10.0.0.100"});
    f.nowMs += 250;  // when the link's check would have ended
    EXPECT_EQ(f.pair.OnClaimTimer(), std::chrono::milliseconds(250));
    EXPECT_TRUE(f.NewChanges().empty());
    EXPECT_TRUE(f.Events().empty());
    if (answers) {
      f.pair.OnArpHeard(AnswerToProbe(kThird));
      EXPECT_EQ(f.NewChanges(), std::vector<std::string>{"del 2 10.0.0.100/24"});
      EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_OFFLINE);
      EXPECT_EQ(f.Logged("is held by the physical address 02000000003C"), 1u) << f.LogText();
      continue;
    }
    for (const int64_t step : {250, 500}) {
      f.nowMs += step;
      f.pair.OnClaimTimer();
    }
    EXPECT_EQ(f.NewChanges(), std::vector<std::string>(2, "probe 2 10.0.0.100"));
    f.nowMs += 100;  // asked already: its claim again begins nothing
    f.pair.OnArpHeard(Claim(netif::kArpRequest, kThird));
    EXPECT_TRUE(f.NewChanges().empty());
    f.nowMs += 399;
    f.pair.OnClaimTimer();
    EXPECT_TRUE(f.NewChanges().empty());
    f.nowMs += 1;  // 1.5 s after the third host's first claim
    EXPECT_EQ(f.pair.OnClaimTimer(), std::nullopt);
    EXPECT_EQ(f.NewChanges(), std::vector<std::string>{"announce 2 10.0.0.100"});
    EXPECT_EQ(f.Events(), std::vector<uint16_t>{plugins::EVT_FAILOVER_COMMAND_FAILED});
    EXPECT_EQ(f.Logged("is announced by the physical address 02000000003C"), 1u) << f.LogText();
    EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_ACTIVE);
  }
}

// The standby's own hardware address, which it gave answering for its link address once the link
// was up, claims the address while the link still looks up: when the standby has been silent for
// longer than it waits before it takes over without this node's word (3 s), that may be its
// take-over through a link that is dead but not yet found so here. The claim is checked instead of
// defended: the standby's answer ends the role, with no conflict logged or raised. Heard more
// recently, from another machine, or from a standby whose hardware address is not known, a claim
// is a conflict as before.
TEST(PairClaims, TheStandbysClaimAfterItsSilenceIsCheckedNotDefended) {
  const netif::HardwareAddress kStandby{2, 0, 0, 0, 0, 0x2b};
  const uint32_t kStandbyLink = Ipv4("10.0.0.3");
  struct Case {
    const char* what;
    bool learned;
    int64_t silentMs;
    netif::HardwareAddress claimer;
    bool checked;
  };
  const Case cases[] = {
      {"the standby, silent 3 s and 1 ms", true, 3001, kStandby, true},
      {"the standby, silent 3 s", true, 3000, kStandby, false},
      {"another machine, the standby silent 3 s and 1 ms", true, 3001, kStranger, false},
      {"a standby whose hardware address is not known", false, 3001, kStandby, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActiveFixture f;  // the standby's greeting heard now
    auto fields = f.pair.Active().Fields();
    fields.standbyAddress = kStandbyLink;
    f.pair.Active().SetFields(fields);
    // Once a link is up, the standby is asked once for its hardware address.
    f.pair.OnClaimTimer();
    f.pair.OnClaimTimer();
    EXPECT_EQ(f.NewChanges(), std::vector<std::string>{"probe 2 10.0.0.3"});
    if (c.learned) f.pair.OnArpHeard(AnswerToProbe(kStandby, kStandbyLink));
    f.nowMs += c.silentMs;
    f.pair.OnArpHeard(Claim(netif::kArpRequest, c.claimer));
    if (!c.checked) {
      EXPECT_EQ(f.NewChanges(), std::vector<std::string>{"announce 2 10.0.0.100"});
      EXPECT_EQ(f.Events(), std::vector<uint16_t>{plugins::EVT_FAILOVER_COMMAND_FAILED});
      EXPECT_EQ(f.Logged("Address conflict:"), 1u);
      continue;
    }
    EXPECT_EQ(f.NewChanges(), std::vector<std::string>{"probe 2 10.0.0.100"});
    f.pair.OnArpHeard(AnswerToProbe(kStranger));  // not the standby: linked, a conflict
    EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_ACTIVE);
    f.Settle();
    f.pair.OnArpHeard(AnswerToProbe(kStandby));
    EXPECT_EQ(f.NewChanges(), std::vector<std::string>{"del 2 10.0.0.100/24"});
    EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_OFFLINE);
    EXPECT_EQ(f.Events(), std::vector<uint16_t>{plugins::EVT_FAILOVER_COMMAND_OK});
    EXPECT_EQ(f.Logged("Address conflict:"), 1u) << "the stranger's answer only\n" << f.LogText();
    EXPECT_EQ(f.Logged("is held by the physical address 02000000002B, the standby's, which answered while its link "
                       "is silent"),
              1u)
        << f.LogText();
  }

  // A link made again asks the standby again.
  ActiveFixture f;
  auto fields = f.pair.Active().Fields();
  fields.standbyAddress = kStandbyLink;
  f.pair.Active().SetFields(fields);
  f.pair.OnClaimTimer();
  f.pair.OnLinkEnded();
  f.pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_INIT, Triple(ha::FAILOVER_ADD_IP, kProduction, kMask)));
  f.pair.OnClaimTimer();
  const auto changes = f.NewChanges();
  EXPECT_EQ(std::count(changes.begin(), changes.end(), "probe 2 10.0.0.3"), 2) << ::testing::PrintToString(changes);
}

// While the link is down, a machine that answers the node's probe holds the address: the node
// leaves its role as at a fail-over (the extra address dropped or the interface switched off,
// offline, the fail-over event, the machine shut down when asked for), and the log names the
// holder. The same answer while the standby is linked is a conflict.
TEST(PairClaims, TheHolderAnsweringTheProbeWhileTheLinkIsDownTakesTheRoleAway) {
  for (const uint32_t procedure : {ha::FAILOVER_ADD_IP, ha::FAILOVER_QUERY_IP}) {
    SCOPED_TRACE(procedure);
    ActiveFixture f(procedure, 1);
    // Query IP: the production address is the interface's own.
    const uint32_t address = procedure == ha::FAILOVER_ADD_IP ? kProduction : Ipv4("10.0.0.2");
    f.pair.OnArpHeard(AnswerToProbe(kStranger, address));
    EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_ACTIVE) << "linked: a conflict";
    f.pair.OnLinkEnded();
    f.pair.OnArpHeard(Claim(netif::kArpRequest, kStranger, address));  // the standby's announcement
    EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_ACTIVE) << "an announcement alone proves nothing";
    f.Settle();
    f.pair.OnArpHeard(AnswerToProbe(kStranger, address));
    EXPECT_EQ(f.NewChanges(),
              std::vector<std::string>{procedure == ha::FAILOVER_ADD_IP ? "del 2 10.0.0.100/24" : "down 2"});
    EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_OFFLINE);
    EXPECT_FALSE(f.AccountEnabled());
    EXPECT_EQ(f.pair.ClaimWatchInterface(), 0u);
    EXPECT_EQ(f.Events(), std::vector<uint16_t>{plugins::EVT_FAILOVER_COMMAND_OK});
    EXPECT_EQ(f.shutdowns, 1);
    EXPECT_TRUE(f.Sent().empty()) << "the link is down: nothing to send";
    EXPECT_EQ(f.Logged(" is held by the physical address 02000000001A, which answered while the standby is not "
                       "linked"),
              1u)
        << f.LogText();
    EXPECT_EQ(f.Logged("This node leaves the production role: another machine answered for the production address"),
              1u);
    EXPECT_EQ(f.pair.OnClaimTimer(), std::nullopt);
  }
}

// Every cause leaves the role through the one way out. The causes that hand production to the
// standby drop the extra address or switch the interface off, take the node offline, raise the
// fail-over event once and shut the machine down when asked for; the administrator's causes
// drop the extra address only. Each logs its cause. A node offline already that holds nothing
// is left as it is.
TEST(PairClaims, EveryCauseLeavesTheRoleTheSameWay) {
  struct Case {
    const char* what;
    uint32_t procedure;
    void (*leave)(ActiveFixture& f);
    const char* cause;
    uint32_t modeAfter;
  };
  const auto takenOver = [](ActiveFixture& f) {
    f.pair.HandlePeerMessage(HA_EVT_MESSAGE,
                             LinkMessage(HA_INIT_TAKEN_OVER, Triple(ha::FAILOVER_ADD_IP, kProduction, kMask)));
  };
  const Case cases[] = {
      {"the standby's request", ha::FAILOVER_ADD_IP,
       [](ActiveFixture& f) { f.pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_FAILOVER_REQUEST)); },
       "the standby asked for it", HA_MODE_OFFLINE},
      {"a relinked standby that took over", ha::FAILOVER_ADD_IP, takenOver,
       "the standby took the production role over", HA_MODE_OFFLINE},
      {"a relinked standby that took over the interface's address", ha::FAILOVER_QUERY_IP, takenOver,
       "the standby took the production role over", HA_MODE_OFFLINE},
      {"a verified claim", ha::FAILOVER_ADD_IP,
       [](ActiveFixture& f) {
         f.pair.OnLinkEnded();
         f.NewChanges();  // its probe
         f.pair.OnArpHeard(AnswerToProbe(kStranger));
       },
       "another machine answered for the production address", HA_MODE_OFFLINE},
      {"a mode change", ha::FAILOVER_ADD_IP,
       [](ActiveFixture& f) {
         f.pair.ChangeHaMode(HA_MODE_STANDBY, wire::kSetModeUnlessFailedOver);
         for (const auto& job : f.Drain(f.ha)) {
           if (job.command == HA_CMD_DISCONNECT) f.pair.OnLinkDisconnected(job.cause);
         }
       },
       "the high-availability mode is no active node's", HA_MODE_STANDBY},
      {"the console's disconnect", ha::FAILOVER_ADD_IP,
       [](ActiveFixture& f) {
         f.pair.ActiveLinkCommand(PairRole::LinkCommand::kGoodbye);
         for (const auto& job : f.Drain(f.ha)) {
           if (job.command == HA_CMD_DISCONNECT) f.pair.OnLinkDisconnected(job.cause);
         }
       },
       "the link to the standby was ended", HA_MODE_ACTIVE},
      {"the service's stop", ha::FAILOVER_ADD_IP,
       [](ActiveFixture& f) {
         f.pair.Stop();
         for (const auto& job : f.Drain(f.ha)) {
           if (job.command == HA_CMD_DISCONNECT) f.pair.OnLinkDisconnected(job.cause);
         }
       },
       "the service stops", HA_MODE_ACTIVE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActiveFixture f(c.procedure, 1);
    c.leave(f);
    const bool queryIp = c.procedure == ha::FAILOVER_QUERY_IP;
    EXPECT_EQ(f.NewChanges(),
              queryIp ? std::vector<std::string>{"down 2"} : std::vector<std::string>{"del 2 10.0.0.100/24"});
    EXPECT_EQ(f.pair.ClaimWatchInterface(), 0u);
    EXPECT_EQ(f.Logged(std::string("This node leaves the production role: ") + c.cause + "\n"), 1u) << f.LogText();
    EXPECT_EQ(f.settings.GetHaMode(), c.modeAfter);
    if (c.modeAfter == HA_MODE_OFFLINE) {
      EXPECT_FALSE(f.AccountEnabled());
      EXPECT_EQ(f.Events(), std::vector<uint16_t>{plugins::EVT_FAILOVER_COMMAND_OK});
      EXPECT_EQ(f.shutdowns, 1);
      // Again: offline already and holding nothing, nothing more happens.
      takenOver(f);
      EXPECT_TRUE(f.NewChanges().empty());
      EXPECT_TRUE(f.Events().empty());
      EXPECT_EQ(f.shutdowns, 1);
    } else {
      EXPECT_TRUE(f.Events().empty());
      EXPECT_EQ(f.shutdowns, 0);
      EXPECT_EQ(f.pair.Active().ReleaseAction(), kNoReleaseAction);
    }
  }
}

// An active offline that holds the address again (a greeting while offline) is listened to, and
// gives the address up when the standby says it took over.
TEST(PairClaims, AnOfflineNodeHoldingTheAddressIsListenedToAndLetsItGo) {
  FailoverFixture f;
  f.Active();
  f.settings.SetHaMode(HA_MODE_OFFLINE);
  f.pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_INIT, Triple(ha::FAILOVER_ADD_IP, kProduction, kMask)));
  EXPECT_EQ(f.pair.ClaimWatchInterface(), 2u);
  f.pair.HandlePeerMessage(HA_EVT_MESSAGE,
                           LinkMessage(HA_INIT_TAKEN_OVER, Triple(ha::FAILOVER_ADD_IP, kProduction, kMask)));
  EXPECT_EQ(f.interfaces.Changes().back(), "del 2 10.0.0.100/24");
  EXPECT_EQ(f.pair.ClaimWatchInterface(), 0u);
}

}  // namespace
}  // namespace velmora::pair
