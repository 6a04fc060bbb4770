// An active and a standby velmora, each in a network namespace of its own and under a machine
// root of its own, on a production network bridged in a client's namespace, sharing the pair's
// key: the key proof and the hello, the goodbye, fail-over when the active dies or goes silent,
// the announcements of the moved address, fail-back (also after the standby restarted), the
// take-over of an active that does not answer, stops of the active that never leave the address
// behind, an active reconnecting while its old connection is still open, and hostile clients on
// the standby port. And the reserve failing, which never takes production down: the standby
// stopped, killed or cut off for 12 s and back, the link between the machines cut, the standby
// killed just after a take-over and started again before the old active, and crowds of idle
// connections on the standby port.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "platform/machine/machine_root.h"
#include "platform/netif/gratuitous_arp.h"
#include "platform/netif/netif.h"
#include "platform/persist/atomic_file.h"
#include "platform/persist/le_writer.h"
#include "protocol/records/failover_key.h"
#include "service/engine/records/icmp_check.h"
#include "service/engine/records/list_codec.h"
#include "service/engine/core/tests/engine_fixture.h"
#include "plugins/common/event_table.h"
#include "testsupport/plugins/test_plugins.h"
#include "service/engine/settings/service_settings.h"
#include "protocol/wire/framed_socket.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "service/monitor/pair/link_key.h"
#include "service/monitor/pair/release_state.h"
#include "protocol/ha/ha_mode.h"
#include "protocol/ha/ha_records.h"
#include "service/monitor/pair/standby_link_codes.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/ipv4.h"
#include "testsupport/netns/arp_capture.h"
#include "testsupport/netns/network_namespace.h"
#include "testsupport/process_status.h"
#include "service/monitor/pair/tests/ha_pair_setup.h"

namespace velmora::pair {
namespace {

using namespace std::chrono_literals;
using testing::ConsoleClient;
using testing::Ipv4;
using testing::NetworkNamespace;
using testing::TempMachineRoot;
using testing::VelmoraUnderTest;
using testing::WaitFor;

constexpr const char* kOtherKey = "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100\n";
using pair::HoldsProduction;
using pair::kKey;
using pair::kProduction;
using pair::kStandbyPort;
using testing::ArpCapture;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class HaPair : public ::testing::Test {
 protected:
  explicit HaPair(pair::PairNetwork::Link link = pair::PairNetwork::Link::kOverProduction) : net_(link) {}

  void SetUp() override {
    if (!net_.a.ok()) GTEST_SKIP() << net_.a.error();
    ASSERT_TRUE(net_.ok) << net_.error;
  }

  // `prepare` runs under the standby's root before it starts; `env` goes to its environment.
  void StartStandby(uint32_t procedure = ha::FAILOVER_ADD_IP, std::vector<ha::BoundCheck> checks = {},
                    const std::function<void()>& prepare = {}, const std::vector<std::string>& env = {}) {
    rootS_ = std::make_unique<TempMachineRoot>();
    persist::LeWriter w;
    ha::StandbyFields record = pair::StandbyRecord(procedure);
    record.servers[0].boundChecks = std::move(checks);
    ha::WriteStandby(w, record);
    ASSERT_TRUE(pair::Configure(2, kKey, w.Take(), "Stdby.dat"));
    if (prepare) prepare();
    standby_ = std::make_unique<VelmoraUnderTest>(*rootS_);
    standby_->SetExecPrefix(nsS_.ExecPrefix());
    ASSERT_TRUE(standby_->Start({}, env));
    ASSERT_TRUE(WaitFor([&] { return Has(*standby_, "Standby Server started successfuly"); }, 10s)) << standby_->Log();
  }

  // The active's root becomes the one in force (the standby is configured before).
  // `prepare` runs under the active's root before it starts.
  void StartActive(const std::string& id = "web-1", const std::string& key = kKey,
                   const char* standby = pair::kStandbyOnProduction, const std::function<void()>& prepare = {}) {
    active_.reset();
    if (!rootA_) rootA_ = std::make_unique<TempMachineRoot>();
    persist::LeWriter w;
    ha::WriteActive(w, pair::ActiveRecord(id, standby));
    ASSERT_TRUE(pair::Configure(1, key, w.Take(), "Activ.dat"));
    if (prepare) prepare();
    active_ = std::make_unique<VelmoraUnderTest>(*rootA_);
    active_->SetExecPrefix(nsA_.ExecPrefix());
    ASSERT_TRUE(active_->Start());
  }

  // Whether the log holds a line now. A service appends the lines of a gather window together, a
  // moment after what they report: a line that must come is waited for.
  static bool Has(const VelmoraUnderTest& v, const std::string& text) {
    return v.Log().find(text) != std::string::npos;
  }

  std::unique_ptr<ConsoleClient> Console(NetworkNamespace& ns, const VelmoraUnderTest& v) {
    auto client = std::make_unique<ConsoleClient>();
    bool connected = false;
    ns.Run([&] { connected = client->Connect(v.Port()); });
    if (!connected || !client->Login(v.Password())) return nullptr;
    return client;
  }

  uint32_t Mode(ConsoleClient& c) {
    c.Send(wire::MSG_GET_HA_MODE);
    const auto answer = c.Expect(wire::MSG_KIND_DATA, wire::MSG_HA_MODE);
    return answer ? wire::ReadU32Data(*answer).value_or(99) : 99;
  }

  // Whether the active's link to its standby is open, as its console is told.
  bool LinkOpen(ConsoleClient& c) {
    c.Send(wire::MSG_GET_ACTIVE_LINK);
    const auto state = c.Expect(wire::MSG_KIND_DATA, wire::MSG_ACTIVE_LINK_STATE);
    return state && wire::ReadU32Data(*state) == 1u;
  }

  // Stops the standby (when it still runs) and starts it again under its own machine root.
  void RestartStandby() {
    const char* previous = ::getenv("VELMORA_ROOT");
    const std::string before = previous ? previous : "";
    ::setenv("VELMORA_ROOT", rootS_->path().c_str(), 1);
    const size_t started = Count(standby_->Log(), "Standby Server started successfuly");
    standby_->Stop();
    const bool up = standby_->Start();
    ::setenv("VELMORA_ROOT", before.c_str(), 1);
    ASSERT_TRUE(up);
    ASSERT_TRUE(WaitFor([&] { return Count(standby_->Log(), "Standby Server started successfuly") > started; }, 10s))
        << standby_->Log();
  }

  bool Connected() {
    return WaitFor([&] { return Has(*standby_, "web-1: Successfuly connected!") && HoldsProduction(nsA_, "vA"); },
                   10s);
  }

  // Declared in this order so that the services stop before their roots and namespaces go.
  pair::PairNetwork net_;
  NetworkNamespace& nsA_ = net_.a;
  NetworkNamespace& nsS_ = net_.s;
  NetworkNamespace& nsC_ = net_.c;
  std::unique_ptr<TempMachineRoot> rootS_;
  std::unique_ptr<TempMachineRoot> rootA_;
  std::unique_ptr<VelmoraUnderTest> standby_;
  std::unique_ptr<VelmoraUnderTest> active_;
};

TEST_F(HaPair, HelloConnectsAndTheConsolesGoodbyeDisconnectsWithoutFailover) {
  StartStandby();
  StartActive();
  ASSERT_TRUE(WaitFor([&] { return Has(*standby_, "web-1: Successfuly connected!"); }, 10s)) << standby_->Log();
  EXPECT_TRUE(WaitFor([&] { return Has(*active_, "Successfuly connected!"); }, 5s)) << active_->Log();
  EXPECT_TRUE(HoldsProduction(nsA_, "vA"));  // the extra production address of the active

  auto consoleS = Console(nsS_, *standby_);
  auto consoleA = Console(nsA_, *active_);
  ASSERT_TRUE(consoleS && consoleA);
  ASSERT_TRUE(consoleS->Send(wire::MSG_GET_TARGET_STATE, wire::TextData(std::string("web-1\0", 6))));
  const auto state = consoleS->Expect(wire::MSG_KIND_DATA, wire::MSG_TARGET_STATE);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->Data()[0], 1);  // connected
  ASSERT_TRUE(consoleA->Send(wire::MSG_GET_ACTIVE_LINK));
  const auto link = consoleA->Expect(wire::MSG_KIND_DATA, wire::MSG_ACTIVE_LINK_STATE);
  ASSERT_TRUE(link);
  EXPECT_EQ(wire::ReadU32Data(*link), 1u);

  ASSERT_TRUE(consoleA->Send(wire::MSG_ACTIVE_LINK, wire::U32Data(0)));
  // The goodbye and then the close each mark the server disconnected; no fail-over follows.
  ASSERT_TRUE(WaitFor([&] { return Count(standby_->Log(), "web-1: Successfuly disconnected!") == 2; }, 5s))
      << standby_->Log();
  EXPECT_TRUE(WaitFor([&] { return !HoldsProduction(nsA_, "vA"); }, 5s));
  // The close is handled once its line is logged: what did not happen by then does not (the
  // link tests show it on their clock).
  EXPECT_EQ(Mode(*consoleS), 2u);
  EXPECT_FALSE(HoldsProduction(nsS_, "vS"));
  EXPECT_FALSE(Has(*standby_, "Failover successfuly executed"));
}

TEST_F(HaPair, KilledActiveIsTakenOverAndFailbackGivesTheAddressBack) {
  StartStandby();
  StartActive();
  ASSERT_TRUE(WaitFor([&] { return Has(*standby_, "web-1: Successfuly connected!"); }, 10s)) << standby_->Log();
  ASSERT_TRUE(WaitFor([&] { return HoldsProduction(nsA_, "vA"); }, 5s));

  ArpCapture heardByActive(nsA_, "vA");
  ASSERT_TRUE(heardByActive.ok());
  ASSERT_TRUE(active_->Kill());
  ASSERT_TRUE(WaitFor([&] { return Has(*standby_, "web-1: Failover successfuly executed!"); }, 5s))
      << standby_->Log();
  EXPECT_TRUE(HoldsProduction(nsS_, "vS"));
  auto consoleS = Console(nsS_, *standby_);
  ASSERT_TRUE(consoleS);
  EXPECT_EQ(Mode(*consoleS), 4u);
  // The take-over is announced: the active's side of the link hears the standby's announcements.
  const auto takeover = heardByActive.Announcements(kProduction, 2 * netif::kGratuitousArpRounds, 5s);
  ASSERT_EQ(takeover.size(), static_cast<size_t>(2 * netif::kGratuitousArpRounds));
  EXPECT_EQ(takeover[0].senderHardware, (netif::HardwareAddress{2, 0, 0, 0, 0, 0x0b}));

  // The dead machine comes back without its extra address, connects and learns that it was
  // taken over; the administrator then asks for the fail-back.
  ASSERT_TRUE(nsA_.Ip({"address", "del", "10.77.0.100/24", "dev", "vA"})) << nsA_.error();
  ASSERT_TRUE(active_->Start()) << rootA_->path();
  auto consoleA = Console(nsA_, *active_);
  ASSERT_TRUE(consoleA);
  ASSERT_TRUE(WaitFor([&] { return Mode(*consoleA) == 3; }, 10s)) << active_->Log();
  EXPECT_FALSE(HoldsProduction(nsA_, "vA"));

  ArpCapture heardByStandby(nsS_, "vS");
  ASSERT_TRUE(heardByStandby.ok());
  ASSERT_TRUE(consoleA->Send(wire::MSG_FAILBACK));
  ASSERT_TRUE(WaitFor([&] { return HoldsProduction(nsA_, "vA"); }, 5s)) << active_->Log() << standby_->Log();
  EXPECT_FALSE(HoldsProduction(nsS_, "vS"));
  // The address is there a moment before the line is logged.
  EXPECT_TRUE(WaitFor([&] { return Has(*active_, "Failback successfuly executed!"); }, 5s));
  EXPECT_TRUE(WaitFor([&] { return Has(*standby_, "web-1: Failback successfuly executed!"); }, 5s));
  EXPECT_TRUE(WaitFor([&] { return Mode(*consoleA) == 1; }, 5s));
  EXPECT_EQ(Mode(*consoleS), 2u);
  // The give-back is announced by the active, which holds the address again.
  const auto giveBack = heardByStandby.Announcements(kProduction, 2 * netif::kGratuitousArpRounds, 5s);
  ASSERT_EQ(giveBack.size(), static_cast<size_t>(2 * netif::kGratuitousArpRounds));
  EXPECT_EQ(giveBack[0].senderHardware, (netif::HardwareAddress{2, 0, 0, 0, 0, 0x0a}));
}

// The standby restarts while it holds the address it took over; the fail-back still gives it back
// without a forced mode change.
TEST_F(HaPair, RestartedStandbyGivesBackWithoutForceTheAddressItTookOver) {
  StartStandby();
  StartActive();
  ASSERT_TRUE(Connected()) << standby_->Log() << active_->Log();
  ASSERT_TRUE(active_->Kill());
  ASSERT_TRUE(WaitFor([&] { return Has(*standby_, "web-1: Failover successfuly executed!"); }, 5s))
      << standby_->Log();
  ASSERT_TRUE(nsA_.Ip({"address", "del", "10.77.0.100/24", "dev", "vA"})) << nsA_.error();

  RestartStandby();
  auto consoleS = Console(nsS_, *standby_);
  ASSERT_TRUE(consoleS);
  EXPECT_EQ(Mode(*consoleS), 4u);
  EXPECT_TRUE(HoldsProduction(nsS_, "vS"));

  ASSERT_TRUE(active_->Start()) << rootA_->path();
  auto consoleA = Console(nsA_, *active_);
  ASSERT_TRUE(consoleA);
  ASSERT_TRUE(WaitFor([&] { return Mode(*consoleA) == 3; }, 10s)) << active_->Log();
  ASSERT_TRUE(consoleA->Send(wire::MSG_FAILBACK));
  ASSERT_TRUE(WaitFor([&] { return HoldsProduction(nsA_, "vA"); }, 5s)) << active_->Log() << standby_->Log();
  EXPECT_FALSE(HoldsProduction(nsS_, "vS"));
  EXPECT_TRUE(WaitFor([&] { return Has(*standby_, "web-1: Failback successfuly executed!"); }, 5s)) << standby_->Log();
  EXPECT_FALSE(Has(*standby_, "web-1: Error during failback operation."));
  EXPECT_TRUE(WaitFor([&] { return Mode(*consoleA) == 1; }, 5s));
  EXPECT_EQ(Mode(*consoleS), 2u);
}

// The active's link goes silent (its veth down, nothing closed): the standby finds it dead, takes
// the address over and announces it. The active keeps its copy while nobody reaches it; back on
// the network, it hears the standby's repeated announcement, or links again and hears that it was
// taken over, and gives its copy up.
TEST_F(HaPair, AnActiveGoneSilentIsTakenOverAndGivesItsCopyUpOnceBack) {
  StartStandby();
  StartActive();
  ASSERT_TRUE(Connected()) << standby_->Log() << active_->Log();
  ASSERT_TRUE(nsA_.SetLinkUp("vA", false)) << nsA_.error();
  ASSERT_TRUE(WaitFor([&] { return Has(*standby_, "web-1: Failover successfuly executed!"); }, 10s))
      << standby_->Log();
  EXPECT_TRUE(HoldsProduction(nsS_, "vS"));
  EXPECT_TRUE(HoldsProduction(nsA_, "vA")) << "an active cut off keeps it: it cannot know";
  ASSERT_TRUE(nsA_.SetLinkUp("vA", true)) << nsA_.error();
  EXPECT_TRUE(WaitFor([&] { return !HoldsProduction(nsA_, "vA"); }, 20s)) << active_->Log();
  EXPECT_TRUE(HoldsProduction(nsS_, "vS"));
  auto consoleA = Console(nsA_, *active_);
  ASSERT_TRUE(consoleA);
  EXPECT_TRUE(WaitFor([&] { return Mode(*consoleA) == 3u; }, 5s));
}

TEST_F(HaPair, ActivesWithoutTheKeyOrWithAnUnknownIdAreRefused) {
  StartStandby();
  StartActive("web-1", kOtherKey);
  ASSERT_TRUE(WaitFor([&] { return Has(*active_, "the standby does not hold this pair's key"); }, 10s))
      << active_->Log();
  active_->Stop();

  // A client that skips the proof and says hello at once is closed without a word.
  wire::FramedSocket raw;
  bool closed = false;
  nsA_.Run([&] {
    ASSERT_TRUE(raw.Connect(kStandbyPort, "10.77.0.2", 2s));
    ASSERT_TRUE(raw.SendFrame(
        wire::ProtocolMessage(wire::MSG_KIND_DATA, HA_HELLO, wire::TextData(std::string("web-1\0", 6)))
            .Serialise()));
    std::vector<uint8_t> payload;
    raw.ReceiveFrame(payload, 2s);
    closed = raw.IsClosed();
  });
  EXPECT_TRUE(closed);

  StartActive("stranger", kKey);
  auto consoleA = Console(nsA_, *active_);
  ASSERT_TRUE(consoleA);
  // The standby closes the link right after the unknown hello.
  ASSERT_TRUE(WaitFor(
      [&] {
        consoleA->Send(wire::MSG_GET_ACTIVE_LINK);
        const auto state = consoleA->Expect(wire::MSG_KIND_DATA, wire::MSG_ACTIVE_LINK_STATE);
        return state && wire::ReadU32Data(*state) == 0u && Has(*active_, "Velmora has started!");
      },
      5s));
  std::this_thread::sleep_for(300ms);
  const std::string log = standby_->Log();
  EXPECT_EQ(log.find("stranger"), std::string::npos) << log;
  EXPECT_EQ(log.find("web-1:"), std::string::npos) << log;
  EXPECT_FALSE(HoldsProduction(nsS_, "vS"));
}

// A failing ICMP check on the standby, bound to the active with threshold 2: its third failure
// asks the active to release, and the standby takes the address over.
TEST_F(HaPair, BoundCheckAsksForTheReleaseAtItsThirdFailure) {
  const std::string target = "10.77.0.99";  // nobody answers there
  const uint32_t key = records::FailoverKeyFor(records::ByteString::FromText(target), records::ListType::kIcmp);
  StartStandby(ha::FAILOVER_ADD_IP, {{0, key, 2, 135}});
  StartActive();
  ASSERT_TRUE(WaitFor([&] { return Has(*standby_, "web-1: Successfuly connected!"); }, 10s)) << standby_->Log();
  ASSERT_TRUE(WaitFor([&] { return HoldsProduction(nsA_, "vA"); }, 5s));

  auto consoleS = Console(nsS_, *standby_);
  ASSERT_TRUE(consoleS);
  records::IcmpCheckFields check;
  check.check.interval = 60;
  check.check.failoverTrigger = 1;
  check.timeout = 1;
  check.target = records::ByteString::FromText(target);
  persist::LeWriter w;
  records::WriteFields(w, check);
  ASSERT_TRUE(consoleS->Send(wire::MSG_ICMP_ADD, w.Take()));
  ASSERT_TRUE(consoleS->Expect(wire::MSG_KIND_DATA, wire::MSG_ICMP_ADD));
  const std::string failed = "ICMP Ping failed for host: " + target;
  for (size_t run = 1; run <= 3; ++run) {
    if (run == 3) {
      EXPECT_FALSE(HoldsProduction(nsS_, "vS"));  // two failures are not enough
      EXPECT_TRUE(HoldsProduction(nsA_, "vA"));
    }
    ASSERT_TRUE(consoleS->Send(wire::MSG_ICMP_RUN, wire::U32Data(0xFFFFFFFF)));
    ASSERT_TRUE(WaitFor([&] { return Count(standby_->Log(), failed) == run; }, 5s)) << standby_->Log();
  }
  ASSERT_TRUE(WaitFor([&] { return HoldsProduction(nsS_, "vS"); }, 5s)) << standby_->Log() << active_->Log();
  EXPECT_FALSE(HoldsProduction(nsA_, "vA"));
  EXPECT_TRUE(WaitFor([&] { return Has(*active_, "Failover successfuly executed!"); }, 5s));
  EXPECT_TRUE(WaitFor([&] { return Mode(*consoleS) == 4u; }, 5s));
}

// Fail-over by the DNS account: the standby's account, off while it stands by, is switched on and
// updated through the update plug-in, and the fail-over event reaches the notifier.
TEST_F(HaPair, KilledActiveIsTakenOverByTheDnsAccount) {
  const std::string calls = ::testing::TempDir() + "ha-plugin-calls-" + std::to_string(::getpid()) + ".log";
  ::unlink(calls.c_str());
  const auto prepare = [&] {
    testing::InstallTestPlugins();
    engine::ServiceSettings settings;
    settings.Load();
    const std::string data = settings.GetDataFolder();
    engine::ListEncoder accounts;
    accounts.Append(engine::DdnsAccount(engine::Account(1, 1, "home", testing::UpdateSettings(2, "moved"))));
    ASSERT_TRUE(persist::WriteFileAtomic(data + "ddns.dat", std::move(accounts).Finish()));
    engine::ListEncoder notifiers;
    notifiers.Append(engine::NotificationMethod(engine::Notifier(1, "mail")));
    ASSERT_TRUE(persist::WriteFileAtomic(data + "notif.dat", std::move(notifiers).Finish()));
    engine::IpCache cache(data);
    cache.Set(1, "10.77.0.2");
    ASSERT_TRUE(cache.Save());
    auto mask = settings.GetEventMask();
    plugins::EnableEvent(mask, plugins::EVT_FAILOVER_COMMAND_OK, true);
    settings.SetEventMask(mask);
    ASSERT_TRUE(settings.Save());
  };
  StartStandby(ha::FAILOVER_DNS, {}, prepare, {std::string(testing::kTestPluginLogVariable) + "=" + calls});
  StartActive();
  ASSERT_TRUE(WaitFor([&] { return Has(*standby_, "web-1: Successfuly connected!"); }, 10s)) << standby_->Log();
  const auto pluginCalls = [&] { return persist::ReadTextFile(calls).value_or(""); };
  EXPECT_EQ(pluginCalls().find("UpdateA DoEntryPoint"), std::string::npos);  // a standby does not update

  ASSERT_TRUE(active_->Kill());
  ASSERT_TRUE(WaitFor([&] { return pluginCalls().find("UpdateA DoEntryPoint 10.77.0.2 end moved") != std::string::npos; },
                      10s))
      << pluginCalls() << standby_->Log();
  EXPECT_TRUE(WaitFor([&] { return pluginCalls().find("NotifierA DoEntryPoint 513") != std::string::npos; }, 5s))
      << pluginCalls();
  EXPECT_TRUE(WaitFor([&] { return Has(*standby_, "web-1: Failover successfuly executed!"); }, 5s));
  auto consoleS = Console(nsS_, *standby_);
  ASSERT_TRUE(consoleS);
  EXPECT_EQ(Mode(*consoleS), 4u);
  ::unlink(calls.c_str());
}

// A stand-in active that proves the key, says hello and is ready, then answers nothing.
class SilentActive {
 public:
  bool Join(NetworkNamespace& ns) {
    bool ok = false;
    ns.Run([&] { ok = JoinHere(); });
    return ok;
  }
  bool Receive(uint16_t code, std::chrono::milliseconds timeout) {
    std::vector<uint8_t> payload;
    wire::ProtocolMessage message;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      if (!socket_.ReceiveFrame(payload, 100ms)) continue;
      if (message.Read(payload) && message.Code() == code) return true;
    }
    return false;
  }
  void Close() { socket_.Close(); }

 private:
  bool JoinHere() {
    std::string why;
    const auto fileKey = LoadLinkKey(why);
    if (!fileKey || !socket_.Connect(kStandbyPort, "10.77.0.2", 2s)) return false;
    const std::vector<uint8_t> mine(kChallengeSize, 0x5A);
    if (!socket_.SendFrame(wire::ProtocolMessage(wire::MSG_KIND_DATA, HA_AUTH_CHALLENGE, mine).Serialise()))
      return false;
    std::vector<uint8_t> payload;
    wire::ProtocolMessage answer;
    if (!socket_.ReceiveFrame(payload, 2s) || !answer.Read(payload) || answer.Code() != HA_AUTH_ANSWER) return false;
    const auto theirs = answer.Data().first(kChallengeSize);
    const auto proof = LinkProof(*fileKey, LinkRole::kActive, theirs, mine);
    return socket_.SendFrame(wire::ProtocolMessage(wire::MSG_KIND_DATA, HA_AUTH_PROOF, proof).Serialise()) &&
           socket_.SendFrame(
               wire::ProtocolMessage(wire::MSG_KIND_DATA, HA_HELLO, wire::TextData(std::string("web-1\0", 6)))
                   .Serialise()) &&
           Receive(HA_INIT, 2s) &&
           socket_.SendFrame(wire::ProtocolMessage(wire::MSG_KIND_DATA, HA_READY).Serialise());
  }
  wire::FramedSocket socket_;
};

TEST_F(HaPair, AnActiveThatNeitherAnswersNorClosesIsTakenOverAfterThreeSeconds) {
  StartStandby();
  SilentActive silent;
  ASSERT_TRUE(silent.Join(nsA_));  // the key file in force is the standby's
  ASSERT_TRUE(WaitFor([&] { return Has(*standby_, "web-1: Successfuly connected!"); }, 5s)) << standby_->Log();
  auto consoleS = Console(nsS_, *standby_);
  ASSERT_TRUE(consoleS);
  ASSERT_TRUE(consoleS->Send(wire::MSG_FAILOVER, wire::TextData(std::string("web-1\0", 6))));
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_TRUE(silent.Receive(HA_FAILOVER_REQUEST, 2s));  // the release request, left unanswered
  ASSERT_TRUE(WaitFor([&] { return HoldsProduction(nsS_, "vS"); }, 6s)) << standby_->Log();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  EXPECT_GE(seconds, 3.0);
  EXPECT_LT(seconds, 5.0);
  EXPECT_TRUE(WaitFor([&] { return Mode(*consoleS) == 4u; }, 5s));
}

// The active reboots: its old connection is still open on the standby's side when the new one is
// made and greeted. When the old one ends at last, the standby stays in mode 2, the server stays
// connected, and nobody takes the address over.
TEST_F(HaPair, AnActiveReconnectingWhileItsOldSessionIsHalfOpenCausesNoFailover) {
  StartStandby();
  SilentActive old;
  ASSERT_TRUE(old.Join(nsA_));  // the key file in force is the standby's
  ASSERT_TRUE(WaitFor([&] { return Has(*standby_, "web-1: Successfuly connected!"); }, 5s)) << standby_->Log();
  StartActive();
  ASSERT_TRUE(WaitFor([&] { return Count(standby_->Log(), "web-1: Successfuly connected!") == 2; }, 10s))
      << standby_->Log();
  ASSERT_TRUE(WaitFor([&] { return HoldsProduction(nsA_, "vA"); }, 5s));

  old.Close();  // the old connection ends at last
  EXPECT_FALSE(WaitFor([&] { return Has(*standby_, "Failover successfuly executed"); }, 2s)) << standby_->Log();
  auto consoleS = Console(nsS_, *standby_);
  ASSERT_TRUE(consoleS);
  EXPECT_EQ(Mode(*consoleS), 2u);
  ASSERT_TRUE(consoleS->Send(wire::MSG_GET_TARGET_STATE, wire::TextData(std::string("web-1\0", 6))));
  const auto state = consoleS->Expect(wire::MSG_KIND_DATA, wire::MSG_TARGET_STATE);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->Data()[0], 1);  // still connected, through the new session
  EXPECT_FALSE(HoldsProduction(nsS_, "vS"));
  EXPECT_TRUE(HoldsProduction(nsA_, "vA"));
  EXPECT_EQ(standby_->Log().find("web-1: Successfuly disconnected!"), std::string::npos) << standby_->Log();
}

// Eight connections that send junk before the key proof (frames of 16 MiB, all at once), then
// eight that never prove the key: the right-key active links at once, the standby's memory stays
// within a few MiB of its idle figure, and the crowd is one log line.
TEST_F(HaPair, IdleAndJunkConnectionsDoNotKeepTheActiveOut) {
  constexpr int kCrowd = 8;
  constexpr long kFewMiBKb = 4 * 1024;
  StartStandby();
  std::this_thread::sleep_for(300ms);
  const long idle = testing::ResidentKb(standby_->Pid());
  std::vector<std::unique_ptr<wire::FramedSocket>> crowd;
  const std::vector<uint8_t> junk(wire::kMaxFramePayload, 'j');
  nsA_.Run([&] {
    // All at once (threads made here share the namespace).
    std::vector<std::thread> senders;
    for (int i = 0; i < kCrowd; ++i) {
      senders.emplace_back([&junk] {
        wire::FramedSocket s;
        ASSERT_TRUE(s.Connect(kStandbyPort, "10.77.0.2", 2s));
        EXPECT_FALSE(s.SendFrame(junk, 2s));  // closed by the standby after the frame's header
      });
    }
    for (auto& t : senders) t.join();
    for (int i = 0; i < kCrowd; ++i) {
      crowd.push_back(std::make_unique<wire::FramedSocket>());
      ASSERT_TRUE(crowd.back()->Connect(kStandbyPort, "10.77.0.2", 2s));
    }
  });
  StartActive();
  // Sooner than any waiting connection's proof deadline: the active did not wait for them.
  EXPECT_TRUE(WaitFor([&] { return Has(*standby_, "web-1: Successfuly connected!"); }, kLinkProofDeadline - 1s))
      << standby_->Log();
  const long attacked = testing::ResidentKb(standby_->Pid());
  RecordProperty("standby_rss_idle_kb", std::to_string(idle));
  RecordProperty("standby_rss_attacked_kb", std::to_string(attacked));
  EXPECT_LT(attacked - idle, kFewMiBKb) << "idle " << idle << " kB, under the crowd " << attacked << " kB";
  EXPECT_EQ(Count(standby_->Log(), "Standby link connections from 10.77.0.1 closed before the key proof: "), 1u)
      << standby_->Log();
}

// A wrong-key loop from one address: its challenges are answered later and later, and the
// standby's log grows by a line or two, not one per try.
TEST_F(HaPair, AWrongKeyLoopIsHeldBackAndTheLogGrowsByAFewLines) {
  StartStandby();
  const size_t linesBefore = Count(standby_->Log(), "\n");
  const LinkKey wrong(kLinkKeySize, 0x77);
  int tries = 0;
  nsA_.Run([&] {
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < end) {
      wire::FramedSocket s;
      if (!s.Connect(kStandbyPort, "10.77.0.2", 1s)) continue;
      const std::vector<uint8_t> mine(kChallengeSize, 0x33);
      ASSERT_TRUE(s.SendFrame(wire::ProtocolMessage(wire::MSG_KIND_DATA, HA_AUTH_CHALLENGE, mine).Serialise()));
      std::vector<uint8_t> payload;
      wire::ProtocolMessage answer;
      if (!s.ReceiveFrame(payload, 5s) || !answer.Read(payload) || answer.Code() != HA_AUTH_ANSWER) continue;
      const auto theirs = answer.Data().first(kChallengeSize);
      s.SendFrame(
          wire::ProtocolMessage(wire::MSG_KIND_DATA, HA_AUTH_PROOF, LinkProof(wrong, LinkRole::kActive, theirs, mine))
              .Serialise());
      s.ReceiveFrame(payload, 2s);
      EXPECT_TRUE(s.IsClosed());
      ++tries;
    }
  });
  EXPECT_GT(tries, 0);
  EXPECT_LT(tries, 12);  // without the delay, thousands in three seconds
  const std::string log = standby_->Log();
  EXPECT_LE(Count(log, "\n") - linesBefore, 3u) << log;
  EXPECT_EQ(Count(log, "wrong standby link key proof(s) from 10.77.0.1"), 1u) << log;
}

// An active that added the production address is stopped 30 times. Each stop releases the
// address before the service ends, and the standby (which sees the link close without a goodbye)
// holds the address afterwards exactly when it says it took the server over. Between the stops
// the standby is forced back to standing by, which gives the address back.
TEST_F(HaPair, StoppingTheActiveNeverLeavesTheAddressBehind) {
  constexpr int kStops = 30;
  StartStandby();
  auto consoleS = Console(nsS_, *standby_);
  ASSERT_TRUE(consoleS);
  int leftBehind = 0;
  for (int stop = 0; stop < kStops; ++stop) {
    SCOPED_TRACE(stop);
    StartActive();
    ASSERT_TRUE(WaitFor([&] { return HoldsProduction(nsA_, "vA"); }, 10s)) << active_->Log();
    ASSERT_EQ(active_->Stop(), 0);
    if (HoldsProduction(nsA_, "vA")) {
      ++leftBehind;
      ASSERT_TRUE(nsA_.Ip({"address", "del", "10.77.0.100/24", "dev", "vA"})) << nsA_.error();
    }
    // The standby takes over once the link is gone; it holds the address exactly when taken over.
    // Its mode is on disk, and reported, before it adds the address: the address follows it.
    ASSERT_TRUE(WaitFor([&] { return Mode(*consoleS) == ha::HA_MODE_TAKEN_OVER; }, 5s)) << standby_->Log();
    EXPECT_TRUE(WaitFor([&] { return HoldsProduction(nsS_, "vS"); }, 5s)) << standby_->Log();
    ASSERT_TRUE(consoleS->Send(wire::MSG_SET_HA_MODE, [] {
      persist::LeWriter w;
      w.WriteU32(ha::HA_MODE_STANDBY);
      w.WriteU32(1);  // forced
      return w.Take();
    }()));
    // The answer may be preceded by the take-over's own mode report: the state decides.
    ASSERT_TRUE(WaitFor([&] { return !HoldsProduction(nsS_, "vS") && Mode(*consoleS) == ha::HA_MODE_STANDBY; },
                        5s))
        << standby_->Log();
  }
  EXPECT_EQ(leftBehind, 0) << "stops that left the address on the active, of " << kStops;
}

// --- the reserve fails ---

// How long the standby stays away in the rows below, as in the report that asked for them.
constexpr auto kAway = 12s;

enum class StandbyAway { kStopped, kKilled, kCutOff };

class HaPairStandbyAway : public HaPair, public ::testing::WithParamInterface<StandbyAway> {};

// The standby is stopped (SIGTERM), killed (kill -9) or cut off (its port of the production
// network down, its packets lost) for 12 s, then comes back. The active keeps the production
// address all along, so a client connecting to it every 10 ms is never without an answer for
// 0.5 s, and it links again by itself within 10 s of the standby's return. A standby that was cut
// off took the address over meanwhile: the active hears so and goes offline, and the client
// follows the address to the standby.
TEST_P(HaPairStandbyAway, TheActiveKeepsProductionAndLinksAgainByItself) {
  StartStandby();
  StartActive();
  ASSERT_TRUE(Connected()) << standby_->Log() << active_->Log();
  auto consoleA = Console(nsA_, *active_);
  ASSERT_TRUE(consoleA);
  pair::ProductionClient client(nsC_);
  ASSERT_TRUE(WaitFor([&] { return client.Answers() >= 5; }, 5s));

  switch (GetParam()) {
    case StandbyAway::kStopped: ASSERT_EQ(standby_->Stop(), 0); break;
    case StandbyAway::kKilled: ASSERT_TRUE(standby_->Kill()); break;
    case StandbyAway::kCutOff: ASSERT_TRUE(nsC_.SetLinkUp("cS", false)) << nsC_.error(); break;
  }
  ASSERT_TRUE(WaitFor([&] { return !LinkOpen(*consoleA); }, 10s)) << active_->Log();
  std::this_thread::sleep_for(kAway);
  EXPECT_TRUE(HoldsProduction(nsA_, "vA")) << "kept while the standby was away";
  if (GetParam() == StandbyAway::kCutOff) {
    ASSERT_TRUE(nsC_.SetLinkUp("cS", true)) << nsC_.error();
  } else {
    RestartStandby();
  }
  const auto back = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitFor([&] { return LinkOpen(*consoleA); }, 10s)) << active_->Log() << standby_->Log();
  RecordProperty("relinked_after_return_ms",
                 std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - back)
                                    .count()));
  if (GetParam() == StandbyAway::kCutOff) {
    ASSERT_TRUE(WaitFor([&] { return Mode(*consoleA) == 3u && !HoldsProduction(nsA_, "vA"); }, 5s)) << active_->Log();
    EXPECT_TRUE(HoldsProduction(nsS_, "vS"));
  } else {
    ASSERT_TRUE(WaitFor([&] { return Has(*active_, "Successfuly connected!"); }, 5s));
    EXPECT_EQ(Mode(*consoleA), 1u);
    EXPECT_TRUE(HoldsProduction(nsA_, "vA"));
    EXPECT_FALSE(HoldsProduction(nsS_, "vS"));
  }
  std::this_thread::sleep_for(500ms);  // the client follows the address, wherever it is now
  RecordProperty("longest_outage_ms", std::to_string(client.LongestOutage().count()));
  EXPECT_LT(client.LongestOutage(), 500ms);
  // Each change of the link's state is logged once, not each try.
  EXPECT_LE(Count(active_->Log(), "High availability link not started: no connection to the standby"), 1u)
      << active_->Log();
}

INSTANTIATE_TEST_SUITE_P(Rows, HaPairStandbyAway,
                         ::testing::Values(StandbyAway::kStopped, StandbyAway::kKilled, StandbyAway::kCutOff),
                         [](const auto& test) {
                           switch (test.param) {
                             case StandbyAway::kStopped: return std::string("Stopped");
                             case StandbyAway::kKilled: return std::string("Killed");
                             case StandbyAway::kCutOff: return std::string("CutOff");
                           }
                           return std::string();
                         });

// The active's machine dies and the standby takes over; 3 s later the standby is killed, started
// again, and then the old active's machine starts again. The standby starts in the role it had,
// holding the address, and greets the old active with "taken over": the active goes offline and
// never adds the address, which is never on both machines for 1 s.
TEST_F(HaPair, AStandbyKilledAfterATakeoverStartsHoldingItAndTheOldActiveGoesOffline) {
  StartStandby();
  StartActive();
  ASSERT_TRUE(Connected()) << standby_->Log() << active_->Log();
  ASSERT_TRUE(active_->Kill());
  ASSERT_TRUE(nsA_.Ip({"address", "del", "10.77.0.100/24", "dev", "vA"})) << nsA_.error();  // gone with its machine
  ASSERT_TRUE(WaitFor([&] { return Has(*standby_, "web-1: Failover successfuly executed!"); }, 5s))
      << standby_->Log();
  std::this_thread::sleep_for(3s);
  ASSERT_TRUE(standby_->Kill());
  RestartStandby();
  pair::BothHoldWatch both(nsA_, nsS_);
  ASSERT_TRUE(active_->Start()) << rootA_->path();
  auto consoleA = Console(nsA_, *active_);
  ASSERT_TRUE(consoleA);
  ASSERT_TRUE(WaitFor([&] { return Mode(*consoleA) == 3u && LinkOpen(*consoleA); }, 10s)) << active_->Log();
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(HoldsProduction(nsS_, "vS"));
  EXPECT_FALSE(HoldsProduction(nsA_, "vA"));
  RecordProperty("both_held_ms", std::to_string(both.Longest().count()));
  EXPECT_LT(both.Longest(), 1s);
  auto consoleS = Console(nsS_, *standby_);
  ASSERT_TRUE(consoleS);
  EXPECT_EQ(Mode(*consoleS), 4u);
}

// The pair linked over a network of its own beside the production network.
class HaPairOverALinkNetwork : public HaPair {
 protected:
  HaPairOverALinkNetwork() : HaPair(pair::PairNetwork::Link::kOwnNetwork) {}
};

// The link between the machines is cut while both stay on the production network: the standby
// finds the active lost, takes the address over and announces it, and the active, which asks who
// holds the address once its link is down, hears the standby answer and gives its copy up; once
// the link is back the active links again and stays offline. The address is never on both
// machines for 1 s, and ends on one.
TEST_F(HaPairOverALinkNetwork, APartitionOfTheLinkEndsWithOneHolder) {
  StartStandby();
  StartActive("web-1", kKey, pair::kStandbyOnLinkNetwork);
  ASSERT_TRUE(Connected()) << standby_->Log() << active_->Log();
  auto consoleA = Console(nsA_, *active_);
  ASSERT_TRUE(consoleA);
  pair::BothHoldWatch both(nsA_, nsS_);
  ASSERT_TRUE(nsS_.SetLinkUp("lS", false)) << nsS_.error();
  ASSERT_TRUE(WaitFor([&] { return Has(*standby_, "web-1: Failover successfuly executed!"); }, 10s))
      << standby_->Log();
  ASSERT_TRUE(WaitFor([&] { return !HoldsProduction(nsA_, "vA"); }, 5s)) << active_->Log();
  EXPECT_TRUE(HoldsProduction(nsS_, "vS"));
  // The address goes a moment before the line is logged.
  EXPECT_TRUE(WaitFor([&] { return Has(*active_, "is held by the physical address 02000000000B"); }, 5s))
      << active_->Log();
  ASSERT_TRUE(nsS_.SetLinkUp("lS", true)) << nsS_.error();
  ASSERT_TRUE(WaitFor([&] { return LinkOpen(*consoleA); }, 20s)) << active_->Log();
  EXPECT_EQ(Mode(*consoleA), 3u);
  EXPECT_FALSE(HoldsProduction(nsA_, "vA"));
  EXPECT_TRUE(HoldsProduction(nsS_, "vS"));
  RecordProperty("both_held_ms", std::to_string(both.Longest().count()));
  EXPECT_LT(both.Longest(), 1s);
}

// --- another host claims the production address ---

enum class StandbyWhileClaimed { kLinked, kStopped };

class HaPairThirdHost : public HaPair, public ::testing::WithParamInterface<StandbyWhileClaimed> {};

// The third host on the production network (the client's machine, br0) announces the production
// address once (a request and a reply), then every second for 10 s, with the standby linked or
// stopped. The active keeps the address: it holds it 15 s after the single announcement and
// right after the last one, a client connecting every 10 ms is never without an answer for 1 s
// (3 s with the standby stopped), and the active logs the conflict once.
TEST_P(HaPairThirdHost, TheActiveKeepsTheAddressAnotherHostAnnounces) {
  const bool stopped = GetParam() == StandbyWhileClaimed::kStopped;
  const auto allowed = stopped ? 3s : 1s;
  StartStandby();
  StartActive();
  ASSERT_TRUE(Connected()) << standby_->Log() << active_->Log();
  auto consoleA = Console(nsA_, *active_);
  ASSERT_TRUE(consoleA);
  if (stopped) {
    ASSERT_EQ(standby_->Stop(), 0);
    ASSERT_TRUE(WaitFor([&] { return !LinkOpen(*consoleA); }, 10s)) << active_->Log();
  }
  pair::ProductionClient client(nsC_);
  ASSERT_TRUE(WaitFor([&] { return client.Answers() >= 5; }, 5s));

  ASSERT_TRUE(pair::AnnounceFrom(nsC_, "br0", kProduction));
  const std::string conflict = "Address conflict: the production address 10.77.0.100 is announced";
  ASSERT_TRUE(WaitFor([&] { return Has(*active_, conflict); }, 5s)) << active_->Log();
  std::this_thread::sleep_for(15s);
  EXPECT_TRUE(HoldsProduction(nsA_, "vA"));
  EXPECT_EQ(Mode(*consoleA), 1u);
  RecordProperty("single_claim_outage_ms", std::to_string(client.LongestOutage().count()));
  EXPECT_LT(client.LongestOutage(), allowed);

  for (int second = 0; second < 10; ++second) {
    if (second > 0) std::this_thread::sleep_for(1s);
    ASSERT_TRUE(pair::AnnounceFrom(nsC_, "br0", kProduction));
  }
  const size_t answers = client.Answers();
  ASSERT_TRUE(WaitFor([&] { return client.Answers() > answers; }, 3s)) << active_->Log();
  EXPECT_TRUE(HoldsProduction(nsA_, "vA"));
  EXPECT_EQ(Mode(*consoleA), 1u);
  RecordProperty("repeated_claims_outage_ms", std::to_string(client.LongestOutage().count()));
  EXPECT_LT(client.LongestOutage(), allowed);
  EXPECT_EQ(Count(active_->Log(), "Address conflict: "), 1u) << "once a minute\n" << active_->Log();
  EXPECT_EQ(Count(active_->Log(), "This node leaves the production role"), 0u) << active_->Log();
}

INSTANTIATE_TEST_SUITE_P(Rows, HaPairThirdHost,
                         ::testing::Values(StandbyWhileClaimed::kLinked, StandbyWhileClaimed::kStopped),
                         [](const auto& test) {
                           return std::string(test.param == StandbyWhileClaimed::kLinked ? "Linked" : "StandbyStopped");
                         });

// A real take-over while the active lives: the standby's link port is blocked (its packets on the
// port dropped both ways) while the production network stays. The standby finds the active lost,
// takes the address over and announces it; the active hears the standby's claim (or finds its
// link down first), asks who holds the address, hears the standby and gives its copy up, without
// defending the address against the standby. A client connecting every 10 ms is never without an
// answer for 0.5 s, no conflict is logged, and the address is on both machines for at most 2 s.
TEST_F(HaPair, ATakeoverWhileTheActiveLivesEndsWithOneHolderAndNoConflict) {
  StartStandby();
  StartActive();
  ASSERT_TRUE(Connected()) << standby_->Log() << active_->Log();
  auto consoleA = Console(nsA_, *active_);
  ASSERT_TRUE(consoleA);
  pair::BothHoldWatch both(nsA_, nsS_);
  pair::ProductionClient client(nsC_);
  ASSERT_TRUE(WaitFor([&] { return client.Answers() >= 5; }, 5s));
  ASSERT_TRUE(pair::BlockPort(nsS_, kStandbyPort)) << nsS_.error();
  ASSERT_TRUE(WaitFor([&] { return Has(*standby_, "web-1: Failover successfuly executed!"); }, 15s))
      << standby_->Log();
  ASSERT_TRUE(WaitFor([&] { return !HoldsProduction(nsA_, "vA"); }, 10s)) << active_->Log();
  EXPECT_TRUE(HoldsProduction(nsS_, "vS"));
  EXPECT_TRUE(WaitFor([&] { return Mode(*consoleA) == 3u; }, 5s));
  // Past the standby's first repeated announcement, which ended the client's wait before.
  std::this_thread::sleep_for(1500ms);
  RecordProperty("both_held_ms", std::to_string(both.Longest().count()));
  RecordProperty("longest_outage_ms", std::to_string(client.LongestOutage().count()));
  EXPECT_LE(both.Longest(), 2s);
  EXPECT_LT(client.LongestOutage(), 500ms);
  EXPECT_FALSE(Has(*active_, "Address conflict")) << active_->Log();
}

// Release.dat that names one of the production interface's own addresses as the address the
// active added: the one the interface was configured with (10.77.0.1/24 on vA), or a second one
// set by hand (10.77.0.50/24). The active starts, keeps that address, sets the file aside, and
// links to its standby, adding the production address beside its own.
class HaPairReleaseFile : public HaPair, public ::testing::WithParamInterface<const char*> {};

TEST_P(HaPairReleaseFile, NamingOneOfTheInterfacesOwnAddressesIsSetAsideAndThePairLinks) {
  const std::string ownText = GetParam();
  const uint32_t own = Ipv4(ownText.c_str());
  if (ownText != "10.77.0.1") {
    ASSERT_TRUE(nsA_.AddAddress("vA", ownText + "/24")) << nsA_.error();
  }
  StartStandby();
  const uint32_t index = nsA_.IndexOf("vA");
  StartActive("web-1", kKey, pair::kStandbyOnProduction, [&] {
    engine::ServiceSettings settings;
    settings.Load();
    ASSERT_TRUE(persist::WriteFileAtomic(settings.GetDataFolder() + kReleaseFile,
                                         WriteReleaseState({ha::FAILOVER_ADD_IP, index, own, pair::kMask, true})));
  });
  ASSERT_TRUE(Connected()) << standby_->Log() << active_->Log();
  EXPECT_TRUE(pair::HoldsAddress(nsA_, "vA", own)) << active_->Log();
  EXPECT_TRUE(pair::HoldsAddress(nsA_, "vA", Ipv4("10.77.0.1")));
  EXPECT_TRUE(Has(*active_, "Release.dat names " + ownText + ", one of the production interface's own addresses"))
      << active_->Log();
  auto consoleA = Console(nsA_, *active_);
  ASSERT_TRUE(consoleA);
  EXPECT_TRUE(LinkOpen(*consoleA));
  EXPECT_EQ(Mode(*consoleA), 1u);
}

INSTANTIATE_TEST_SUITE_P(Rows, HaPairReleaseFile, ::testing::Values("10.77.0.1", "10.77.0.50"),
                         [](const auto& test) {
                           return std::string(test.param) == "10.77.0.1" ? std::string("FirstAddress")
                                                                         : std::string("SecondAddressSetByHand");
                         });

class HaPairAgainstACrowd : public HaPair, public ::testing::WithParamInterface<std::pair<int, int>> {};

// A crowd of idle connections that reconnect as fast as they are dropped, from many source
// addresses, fills the standby's pool for key proofs; the right-key active still links within
// 5 s of its start: its proof, once begun, is never dropped for a newcomer that has sent nothing.
TEST_P(HaPairAgainstACrowd, TheRightKeyActiveLinksWithinFiveSeconds) {
  const auto [sockets, addresses] = GetParam();
  StartStandby();
  pair::IdleCrowd crowd(nsA_, nsS_, sockets, addresses);
  ASSERT_TRUE(crowd.ok()) << nsA_.error() << nsS_.error();
  ASSERT_TRUE(WaitFor([&] { return crowd.Connects() >= static_cast<size_t>(sockets); }, 10s));
  std::this_thread::sleep_for(1s);  // the pool is full, and the crowd keeps coming back
  const auto started = std::chrono::steady_clock::now();
  StartActive();
  ASSERT_TRUE(WaitFor([&] { return Has(*standby_, "web-1: Successfuly connected!"); }, 5s))
      << "the crowd reconnected " << crowd.Connects() << " times\n" << active_->Log();
  RecordProperty("linked_after_ms", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       std::chrono::steady_clock::now() - started)
                                                       .count()));
  EXPECT_TRUE(WaitFor([&] { return HoldsProduction(nsA_, "vA"); }, 5s));
}

INSTANTIATE_TEST_SUITE_P(Rows, HaPairAgainstACrowd, ::testing::Values(std::pair{64, 16}, std::pair{2000, 1000}),
                         [](const auto& test) {
                           return std::to_string(test.param.first) + "SocketsFrom" +
                                  std::to_string(test.param.second) + "Addresses";
                         });

}  // namespace
}  // namespace velmora::pair
