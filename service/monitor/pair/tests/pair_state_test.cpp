// The pair's state on disk: a node killed in each mode starts again in the role it had (the mode,
// the taken-over flag and address, the release action and the address it added, the accounts a
// fail-over switched), with nothing saved by a stop or a save tick; the standby's take-over on disk
// before its address is added; Takeover.dat and Release.dat checked like the other files; a
// console's mode change answered only once written; a console's save of a record keeps what the
// node holds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/persist/atomic_file.h"
#include "protocol/wire/message_codes.h"
#include "service/monitor/pair/tests/failover_fixture.h"
#include "testsupport/text_count.h"

namespace velmora::pair {
namespace {

using Commands = std::vector<uint32_t>;
using testing::CountOf;

bool Has(const std::vector<std::string>& changes, const std::string& change) {
  return std::find(changes.begin(), changes.end(), change) != changes.end();
}

// Writes the records as a console saves them, so that they are on disk as in a running pair.
void ConsoleSavesStandby(FailoverFixture& f, uint32_t procedure) {
  f.Standby(procedure, 0);
  ASSERT_TRUE(f.pair.SetStandbyData(f.pair.GetStandbyText()));
  ASSERT_EQ(f.pair.ChangeHaMode(HA_MODE_STANDBY, wire::kForceMode), HA_MODE_STANDBY);
}

void ConsoleSavesActive(FailoverFixture& f) {
  f.Active();
  auto fields = f.pair.Active().Fields();
  fields.standbyAddress = Ipv4("10.0.0.3");
  fields.connectAtStartup = 1;
  f.pair.Active().SetFields(fields);
  ASSERT_TRUE(f.pair.SetActiveData(f.pair.GetActiveText()));
  ASSERT_EQ(f.pair.ChangeHaMode(HA_MODE_ACTIVE, wire::kForceMode), HA_MODE_ACTIVE);
}

// Each case brings a node into its mode the way a pair does, then kills it (no stop, no save
// tick) and starts it again; the restarted node must be in the role it had and able to leave it
// the way that role is left.
struct RestartCase {
  const char* name;
  void (*bring)(FailoverFixture& f);
  void (*check)(FailoverFixture& f, RestartedNode& node);
};

const RestartCase kRestarts[] = {
    {"Standalone",
     [](FailoverFixture& f) {
       f.AddAccount(false);
       ASSERT_EQ(f.pair.ChangeHaMode(HA_MODE_STANDALONE, wire::kForceMode), HA_MODE_STANDALONE);
     },
     [](FailoverFixture&, RestartedNode& node) {
       EXPECT_EQ(node.settings.GetHaMode(), HA_MODE_STANDALONE);
       EXPECT_EQ(node.Commands(), (Commands{HA_CMD_ATTACH, HA_CMD_DISCONNECT, HA_CMD_STOP_LISTEN}));
       EXPECT_TRUE(node.AccountEnabled());
     }},
    {"ActiveHoldingItsAddress",
     [](FailoverFixture& f) {
       ConsoleSavesActive(f);
       f.pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_INIT, Triple(ha::FAILOVER_ADD_IP, kProduction, kMask)));
     },
     [](FailoverFixture& f, RestartedNode& node) {
       EXPECT_EQ(node.settings.GetHaMode(), HA_MODE_ACTIVE);
       EXPECT_EQ(node.Commands(), (Commands{HA_CMD_ATTACH, HA_CMD_STOP_LISTEN, HA_CMD_CONNECT}));
       EXPECT_EQ(node.pair.Active().ReleaseAction(), ha::FAILOVER_ADD_IP);
       EXPECT_NE(node.pair.Active().TakeoverContext(), 0u);
       EXPECT_EQ(node.pair.ClaimWatchInterface(), 2u);
       // The address it added before is still its own to give up.
       node.pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_FAILOVER_REQUEST));
       EXPECT_EQ(f.interfaces.Changes().back(), "del 2 10.0.0.100/24");
       EXPECT_EQ(node.settings.GetHaMode(), HA_MODE_OFFLINE);
     }},
    {"Standby",
     [](FailoverFixture& f) {
       f.AddAccount(true);
       ConsoleSavesStandby(f, ha::FAILOVER_ADD_IP);
     },
     [](FailoverFixture&, RestartedNode& node) {
       EXPECT_EQ(node.settings.GetHaMode(), HA_MODE_STANDBY);
       EXPECT_EQ(node.Commands(), (Commands{HA_CMD_ATTACH, HA_CMD_DISCONNECT, HA_CMD_STOP_LISTEN}));
       EXPECT_FALSE(node.AccountEnabled());
     }},
    {"OfflineAfterItsRelease",
     [](FailoverFixture& f) {
       f.AddAccount(true);
       ConsoleSavesActive(f);
       f.pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_INIT, Triple(ha::FAILOVER_ADD_IP, kProduction, kMask)));
       f.pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_FAILOVER_REQUEST));
       ASSERT_EQ(f.settings.GetHaMode(), HA_MODE_OFFLINE);
     },
     [](FailoverFixture& f, RestartedNode& node) {
       EXPECT_EQ(node.settings.GetHaMode(), HA_MODE_OFFLINE);
       EXPECT_FALSE(node.AccountEnabled()) << "an offline node does not update its accounts";
       EXPECT_EQ(node.pair.ClaimWatchInterface(), 0u);
       // The fail-back takes the role back.
       node.pair.HandlePeerMessage(HA_EVT_MESSAGE,
                                   LinkMessage(HA_FAILBACK_OK, Triple(ha::FAILOVER_ADD_IP, kProduction, kMask)));
       EXPECT_EQ(f.interfaces.Changes().back(), "announce 2 10.0.0.100");
       EXPECT_EQ(node.settings.GetHaMode(), HA_MODE_ACTIVE);
       EXPECT_TRUE(node.AccountEnabled());
     }},
    {"TakenOverWithTheAddressItAdded",
     [](FailoverFixture& f) {
       ConsoleSavesStandby(f, ha::FAILOVER_ADD_IP);
       f.pair.OnActiveLost("web");
       ASSERT_EQ(f.settings.GetHaMode(), HA_MODE_TAKEN_OVER);
     },
     [](FailoverFixture& f, RestartedNode& node) {
       EXPECT_EQ(node.settings.GetHaMode(), HA_MODE_TAKEN_OVER);
       EXPECT_TRUE(node.pair.Standby().FindServer("web")->takenOver);
       EXPECT_NE(node.pair.Standby().FindServer("web")->takeoverContext, 0u);
       EXPECT_TRUE(node.pair.GetServerHandshake("web")->takenOver) << "a relinking active hears it was taken over";
       ASSERT_TRUE(node.pair.HandleFailbackRequest("web"));
       EXPECT_EQ(f.interfaces.Changes().back(), "del 2 10.0.0.100/24");
       EXPECT_EQ(node.settings.GetHaMode(), HA_MODE_STANDBY);
     }},
    {"TakenOverByTheAccount",
     [](FailoverFixture& f) {
       f.AddAccount(false);
       ConsoleSavesStandby(f, ha::FAILOVER_DNS);
       f.pair.OnActiveLost("web");
       ASSERT_EQ(f.settings.GetHaMode(), HA_MODE_TAKEN_OVER);
     },
     [](FailoverFixture&, RestartedNode& node) {
       EXPECT_EQ(node.settings.GetHaMode(), HA_MODE_TAKEN_OVER);
       EXPECT_TRUE(node.pair.Standby().FindServer("web")->takenOver);
       EXPECT_TRUE(node.AccountEnabled()) << "the account switched on by the take-over";
     }},
};

class RestartAfterAKill : public ::testing::TestWithParam<RestartCase> {};

TEST_P(RestartAfterAKill, StartsInTheRoleItHad) {
  FailoverFixture f;
  GetParam().bring(f);
  if (::testing::Test::HasFatalFailure()) return;
  RestartedNode node(f);
  GetParam().check(f, node);
}

INSTANTIATE_TEST_SUITE_P(EachMode, RestartAfterAKill, ::testing::ValuesIn(kRestarts),
                         [](const auto& test) { return std::string(test.param.name); });

// A standby killed after it wrote its take-over's address down but before it recorded the
// take-over: the restarted node is standing by, and deletes the address nobody counts on.
TEST(PairState, AnAddressOfATakeoverCutShortIsDeletedAtTheRestart) {
  FailoverFixture f;
  ConsoleSavesStandby(f, ha::FAILOVER_ADD_IP);
  const std::string data = f.settings.GetDataFolder();
  ASSERT_TRUE(persist::WriteFileAtomic(data + kTakenOverFile,
                                       WriteTakenOverAddresses({{"web", 2, kProduction, kMask}})));
  f.interfaces.AddAddressRow({2, kProduction, 24, true});  // added before the kill
  RestartedNode node(f);
  EXPECT_EQ(node.settings.GetHaMode(), HA_MODE_STANDBY);
  EXPECT_EQ(f.interfaces.Changes(), std::vector<std::string>{"del 2 10.0.0.100/24"});
  EXPECT_NE(f.LogText().find("web: the address of a take-over cut short was deleted"), std::string::npos);
  EXPECT_EQ(ReadTakenOverAddresses(*persist::ReadFile(data + kTakenOverFile), 1), std::vector<TakenOverAddress>{});
}

// An entry is adopted only when it names a monitored server and exactly that server's address and
// mask on the standby's own interface; a fail-back never deletes anything else.
TEST(PairState, TakeoverEntriesThatAreNotTheServersAddressAreNotAdopted) {
  struct Case {
    const char* what;
    TakenOverAddress entry;
  };
  const Case cases[] = {
      {"the loopback address on lo", {"web", 1, Ipv4("127.0.0.1"), Ipv4("255.0.0.0")}},
      {"another address", {"web", 2, Ipv4("10.0.0.2"), kMask}},
      {"another mask", {"web", 2, kProduction, Ipv4("255.255.0.0")}},
      {"another interface", {"web", 1, kProduction, kMask}},
      {"no such server", {"mail", 2, kProduction, kMask}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FailoverFixture f;
    f.interfaces.AddAddressRow({1, Ipv4("127.0.0.1"), 8});
    f.interfaces.AddAddressRow({1, kProduction, 24});
    f.interfaces.AddAddressRow({2, Ipv4("10.0.0.100"), 16});
    ConsoleSavesStandby(f, ha::FAILOVER_ADD_IP);
    f.pair.RequestFailoverByName("web");  // taken over: 10.0.0.100/24 added to eth0
    ASSERT_EQ(f.settings.GetHaMode(), HA_MODE_TAKEN_OVER);
    const std::string data = f.settings.GetDataFolder();
    ASSERT_TRUE(persist::WriteFileAtomic(data + kTakenOverFile, WriteTakenOverAddresses({c.entry})));

    RestartedNode node(f);
    EXPECT_EQ(node.pair.Standby().FindServer("web")->takeoverContext, 0u);
    EXPECT_NE(f.LogText().find("the entry of \"" + c.entry.server + "\" is not a monitored server's address"),
              std::string::npos)
        << f.LogText();
    EXPECT_FALSE(node.pair.HandleFailbackRequest("web"));
    for (const auto& change : f.interfaces.Changes()) EXPECT_EQ(change.rfind("del", 0), std::string::npos) << change;
  }
}

// A damaged file is kept aside with a log line, and the node starts without it.
TEST(PairState, DamagedStateFilesAreKeptAside) {
  struct Case {
    const char* what;
    const char* file;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"Takeover.dat of another version", kTakenOverFile, {2, 0, 0, 0, 0, 0, 0, 0}},
      {"Takeover.dat with more entries than servers", kTakenOverFile,
       WriteTakenOverAddresses({{"web", 2, kProduction, kMask}, {"web", 2, kProduction, kMask}})},
      {"Takeover.dat with bytes left over", kTakenOverFile, {1, 0, 0, 0, 0, 0, 0, 0, 9}},
      {"Release.dat cut short", kReleaseFile, {1, 0, 0, 0, 1, 0}},
      {"Release.dat with an unknown action", kReleaseFile, WriteReleaseState({7, 2, kProduction, kMask, false})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FailoverFixture f;
    ConsoleSavesStandby(f, ha::FAILOVER_ADD_IP);
    const std::string data = f.settings.GetDataFolder();
    ASSERT_TRUE(persist::WriteFileAtomic(data + c.file, c.bytes));
    RestartedNode node(f);
    EXPECT_NE(f.LogText().find(c.file), std::string::npos) << f.LogText();
    bool keptAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
      keptAside |= entry.path().filename().string().rfind(std::string(c.file) + ".damaged-", 0) == 0;
    }
    EXPECT_TRUE(keptAside);
    EXPECT_EQ(node.pair.Active().ReleaseAction(), kNoReleaseAction);
    EXPECT_TRUE(f.interfaces.Changes().empty());
  }
}

// Release.dat is adopted only when it names the production interface of Activ.dat and, as the
// address this node added, none of the interface's own addresses (10.0.0.2 it was configured
// with, 10.0.0.50 set by hand later). Anything else is kept aside with a log line and nothing it
// names is touched: not at the start, and not when the standby's greeting then adds the
// production address.
TEST(PairState, AReleaseFileNamingWhatTheNodeMayNotTouchIsSetAside) {
  struct Case {
    const char* what;
    ReleaseState state;
    const char* logged;
  };
  const Case cases[] = {
      {"another interface", {ha::FAILOVER_ADD_IP, 1, kProduction, kMask, true},
       "Release.dat names another interface than the production interface: not adopted; it was kept as "},
      {"the interface's first address", {ha::FAILOVER_ADD_IP, 2, Ipv4("10.0.0.2"), kMask, true},
       "Release.dat names 10.0.0.2, one of the production interface's own addresses, as the address this node "
       "added: not adopted; it was kept as "},
      {"a second address of the interface", {ha::FAILOVER_ADD_IP, 2, Ipv4("10.0.0.50"), kMask, true},
       "Release.dat names 10.0.0.50, one of the production interface's own addresses, as the address this node "
       "added: not adopted; it was kept as "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FailoverFixture f;
    ConsoleSavesActive(f);
    f.interfaces.AddAddressRow({1, kProduction, 24});
    f.interfaces.AddAddressRow({2, Ipv4("10.0.0.50"), 24});
    const std::string data = f.settings.GetDataFolder();
    ASSERT_TRUE(persist::WriteFileAtomic(data + kReleaseFile, WriteReleaseState(c.state)));
    RestartedNode node(f);
    EXPECT_EQ(node.pair.Active().ReleaseAction(), kNoReleaseAction);
    EXPECT_EQ(node.pair.ClaimWatchInterface(), 0u);
    EXPECT_NE(f.LogText().find(c.logged), std::string::npos) << f.LogText();
    const auto kept = std::count_if(std::filesystem::directory_iterator(data), std::filesystem::directory_iterator(),
                                    [](const auto& entry) {
                                      return entry.path().filename().string().starts_with("Release.dat.damaged-");
                                    });
    EXPECT_EQ(kept, 1);
    node.pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_INIT, Triple(ha::FAILOVER_ADD_IP, kProduction, kMask)));
    EXPECT_EQ(f.interfaces.Changes(), (std::vector<std::string>{"add 2 10.0.0.100/24", "announce 2 10.0.0.100"}));
  }
}

// The interfaces of the fake machine, with a look at what is on disk whenever an address is
// added.
class LookAtEachAdd final : public netif::Netif {
 public:
  LookAtEachAdd(netif::Netif& machine, std::function<void()> look) : machine_(machine), look_(std::move(look)) {}
  bool ListInterfaces(std::vector<netif::Interface>& out) override { return machine_.ListInterfaces(out); }
  bool GetInterface(uint32_t index, netif::Interface& out) override { return machine_.GetInterface(index, out); }
  bool ListAddresses(std::vector<netif::Address>& out) override { return machine_.ListAddresses(out); }
  netif::ChangeResult AddAddress(uint32_t index, uint32_t address, uint8_t prefixLength) override {
    look_();
    return machine_.AddAddress(index, address, prefixLength);
  }
  netif::ChangeResult DeleteAddress(uint32_t index, uint32_t address, uint8_t prefixLength) override {
    return machine_.DeleteAddress(index, address, prefixLength);
  }
  netif::ChangeResult SetAdminUp(uint32_t index, bool up) override { return machine_.SetAdminUp(index, up); }
  bool AnnounceAddress(uint32_t index, uint32_t address) override { return machine_.AnnounceAddress(index, address); }
  bool ProbeAddress(uint32_t index, uint32_t address) override { return machine_.ProbeAddress(index, address); }
  std::unique_ptr<netif::ArpWatch> WatchArp(uint32_t index) override { return machine_.WatchArp(index); }

 private:
  netif::Netif& machine_;
  std::function<void()> look_;
};

// The standby's take-over is on disk before its address is added: the mode in Conf.dat, the
// server taken over in Stdby.dat and the address in Takeover.dat, so that a standby killed just
// after the add starts again taken over. An add the system refuses takes all three back.
TEST(PairState, TheStandbyWritesItsTakeoverBeforeItAddsTheAddress) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "added");
    FailoverFixture f;
    ConsoleSavesStandby(f, ha::FAILOVER_ADD_IP);
    const std::string data = f.settings.GetDataFolder();
    uint32_t modeOnDisk = 0;
    bool takenOverOnDisk = false;
    size_t entriesOnDisk = 0;
    LookAtEachAdd machine(f.interfaces, [&] {
      engine::ServiceSettings settings;
      settings.Load();
      modeOnDisk = settings.GetHaMode();
      StandbyData standby;
      standby.Read(*persist::ReadFile(data + "Stdby.dat"));
      takenOverOnDisk = standby.FindServer("web")->takenOver != 0;
      entriesOnDisk = ReadTakenOverAddresses(*persist::ReadFile(data + kTakenOverFile), 1)->size();
      f.interfaces.FailChanges(refused);
    });
    PairRole standby(f.engine, PairContext{&machine, {}, [&f] { return f.nowMs; }});
    standby.SetLinkQueue(&f.ha);
    standby.Standby().SetFields(f.pair.Standby().Fields());
    standby.OnActiveLost("web");
    EXPECT_EQ(modeOnDisk, HA_MODE_TAKEN_OVER);
    EXPECT_TRUE(takenOverOnDisk);
    EXPECT_EQ(entriesOnDisk, 1u);
    if (!refused) continue;
    EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_STANDBY);
    RestartedNode node(f);
    EXPECT_EQ(node.settings.GetHaMode(), HA_MODE_STANDBY);
    EXPECT_FALSE(node.pair.Standby().FindServer("web")->takenOver);
    EXPECT_EQ(ReadTakenOverAddresses(*persist::ReadFile(data + kTakenOverFile), 1), std::vector<TakenOverAddress>{});
  }
}

// The mode from the console is answered only once Conf.dat holds it: a Conf.dat that cannot be
// written leaves the mode, and everything that applying it would do, as it was, and says why.
TEST(PairState, AConsolesModeChangeIsAnsweredOnlyOnceWritten) {
  FailoverFixture f;
  ConsoleSavesStandby(f, ha::FAILOVER_ADD_IP);
  f.Drain(f.ha);
  const std::string conf = f.settings.GetDataFolder() + "Conf.dat";
  ASSERT_EQ(std::filesystem::remove(conf), true);
  ASSERT_EQ(::mkdir(conf.c_str(), 0700), 0);
  for (const uint32_t force : {uint32_t{wire::kSetModeUnlessFailedOver}, uint32_t{wire::kForceMode}}) {
    std::string error;
    EXPECT_FALSE(f.pair.ChangeHaMode(force ? HA_MODE_STANDALONE : HA_MODE_ACTIVE, force, &error)) << force;
    EXPECT_NE(error.find("cannot replace " + conf), std::string::npos) << error;
  }
  EXPECT_EQ(f.settings.GetHaMode(), HA_MODE_STANDBY);
  EXPECT_TRUE(f.Drain(f.ha).empty()) << "nothing applied";
  EXPECT_EQ(CountOf(f.LogText(), "A console's change to Conf.dat was not made: cannot replace " + conf), 2u)
      << f.LogText();
  ASSERT_TRUE(std::filesystem::remove(conf));
  EXPECT_EQ(f.pair.ChangeHaMode(HA_MODE_ACTIVE, wire::kSetModeUnlessFailedOver), HA_MODE_ACTIVE);
  EXPECT_EQ(RestartedNode(f).settings.GetHaMode(), HA_MODE_ACTIVE);
}

// Saving a record from the console keeps what the node holds: the active's release action and
// address, the standby's address of a server still taken over.
TEST(PairState, AConsolesSaveOfARecordKeepsWhatTheNodeHolds) {
  FailoverFixture f;
  ConsoleSavesActive(f);
  f.pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_INIT, Triple(ha::FAILOVER_ADD_IP, kProduction, kMask)));
  ASSERT_TRUE(f.pair.SetActiveData(f.pair.GetActiveText()));
  EXPECT_EQ(f.pair.Active().ReleaseAction(), ha::FAILOVER_ADD_IP);
  f.pair.HandlePeerMessage(HA_EVT_MESSAGE, LinkMessage(HA_FAILOVER_REQUEST));
  EXPECT_EQ(f.interfaces.Changes().back(), "del 2 10.0.0.100/24");

  FailoverFixture s;
  ConsoleSavesStandby(s, ha::FAILOVER_ADD_IP);
  s.pair.OnActiveLost("web");
  ASSERT_TRUE(s.pair.SetStandbyData(s.pair.GetStandbyText()));
  ASSERT_TRUE(s.pair.HandleFailbackRequest("web"));
  EXPECT_TRUE(Has(s.interfaces.Changes(), "del 2 10.0.0.100/24"));
}

}  // namespace
}  // namespace velmora::pair
