// The pair's fail-over and the reserve's failures, measured on real velmora pairs: an active and a
// standby in network namespaces of their own, on a production network bridged in a client's
// namespace. Every run starts from fresh namespaces and a fresh pair, lets the active link (it
// then holds the extra production address) and measures one case; the report gives the median of
// the runs. Needs root (network namespaces); without it the benchmark reports an error.
//
// The active fails; the time until a connection to the production address is accepted, which
// only the standby's server does:
//  - the active's service dies (killed; its machine drops the address) and the client has no
//    neighbour entry for the address yet;
//  - the same, but the client was talking to the active, so its neighbour entry points at the
//    active's hardware address until the standby's announcement corrects it;
//  - the active's machine goes silent (its link down, nothing closed) while the client talks to
//    it: the standby has to find the active dead first.
// The reserve fails; the client connects to the production address every 10 ms throughout:
//  - the standby is stopped, killed, or cut off (its port of the production network down) for
//    12 s and comes back: the time is the client's longest wait for an answer; relink_s counts
//    the seconds from the standby's return until the active's link is up again;
//  - the link between the machines is cut (a network of its own) while the production network
//    stays: the time is the longest the address was on both machines;
//  - the active's machine dies, the standby takes over, is killed 3 s later and started again,
//    then the old active's machine starts again: the time is the longest the address was on both;
//  - a crowd of idle connections reconnecting to the standby port (64 from 16 addresses, 2 000
//    from 1 000): the time from the active's start until it is linked.
// Another host claims the production address (the client's machine announces it: a gratuitous
// ARP request and reply from br0); the client connects to the production address every 10 ms:
//  - one announcement, the pair linked, or the standby stopped: the time is the client's longest
//    wait over the 15 s that follow;
//  - an announcement every second for 10 s, the pair linked: the time from the last announcement
//    until the client is answered again;
// held is 1 when the active holds the address at the end of the run;
// and the standby really takes over while the active lives (the standby's link port blocked, the
// production network intact): the time is the longest the address was on both machines; and the
// same cut with the client connecting every 10 ms: the time is the client's longest wait for an
// answer from the cut until 6 s after the standby holds the address (keepalived 2.2.7 in the
// report that asked for this row: both held the address for 11.97 s, and the client was never
// without an answer). In the rows where the link is cut, conflicts counts the active's "Address
// conflict" lines, and left_link_silent is 1 when the active gave its copy up on the standby's
// answer while its own link still looked up.
// The report that asked for these rows measured keepalived 2.2.7 beside: one announcement, linked:
// kept, client outage 0.4 s; standby stopped: kept; an announcement every second for 30 s: 26 s
// out during, 0.3 s after the last.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/persist/le_writer.h"
#include "protocol/ha/ha_mode.h"
#include "protocol/wire/framed_socket.h"
#include "service/monitor/pair/tests/ha_pair_setup.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/temp_root.h"

namespace velmora::pair {
namespace {

using namespace std::chrono_literals;
using testing::NetworkNamespace;

constexpr auto kGiveUpAfter = 60s;
constexpr auto kAway = 12s;

std::vector<uint8_t> Bytes(const ha::StandbyFields& f) {
  persist::LeWriter w;
  ha::WriteStandby(w, f);
  return w.Take();
}
std::vector<uint8_t> Bytes(const ha::ActiveFields& f) {
  persist::LeWriter w;
  ha::WriteActive(w, f);
  return w.Take();
}

bool Logged(const testing::VelmoraUnderTest& v, const std::string& text) {
  return v.Log().find(text) != std::string::npos;
}

size_t TimesLogged(const testing::VelmoraUnderTest& v, const std::string& text) {
  const std::string log = v.Log();
  size_t n = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

// What the active made of the standby's take-over: the conflicts it logged, and whether it gave
// its copy up on the standby's answer while its own link still looked up.
void CountActiveView(benchmark::State& state, const testing::VelmoraUnderTest& active) {
  state.counters["conflicts"] = static_cast<double>(TimesLogged(active, "Address conflict"));
  state.counters["left_link_silent"] = Logged(active, "which answered while its link is silent") ? 1 : 0;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A connection to the production address from the client namespace within 50 ms.
bool Answered(NetworkNamespace& c) {
  bool answered = false;
  c.Run([&] {
    wire::FramedSocket probe;
    answered = probe.Connect(kStandbyPort, kProductionText, 50ms);
  });
  return answered;
}

// The client talks to the active: it resolves the address to the active's hardware address (the
// active holds no server on that port and refuses, which is answer enough).
bool TalkToActive(NetworkNamespace& c) {
  const auto result = c.RunProgram({testing::IpProgram(), "neigh", "flush", "dev", "br0"});
  Answered(c);
  const auto shown = c.RunProgram({testing::IpProgram(), "neigh", "show", kProductionText, "dev", "br0"});
  return result.exitCode == 0 && shown.out.find("02:00:00:00:00:0a") != std::string::npos;
}

// One fresh pair: its network, the two nodes under machine roots of their own, each set up and
// started while its own root is the one in force.
struct FreshPair {
  PairNetwork net;
  testing::TempMachineRoot rootS;
  std::unique_ptr<testing::VelmoraUnderTest> standby;
  std::unique_ptr<testing::TempMachineRoot> rootA;
  std::unique_ptr<testing::VelmoraUnderTest> active;

  explicit FreshPair(PairNetwork::Link link = PairNetwork::Link::kOverProduction,
                     PairNetwork::ClientArp arp = PairNetwork::ClientArp::kUsual)
      : net(link, arp) {}

  bool StartStandby() {
    if (!Configure(ha::HA_MODE_STANDBY, kKey, Bytes(StandbyRecord(ha::FAILOVER_ADD_IP)), "Stdby.dat")) return false;
    standby = std::make_unique<testing::VelmoraUnderTest>(rootS);
    standby->SetExecPrefix(net.s.ExecPrefix());
    return standby->Start() &&
           testing::WaitFor([&] { return Logged(*standby, "Standby Server started"); }, 10s);
  }
  bool StartActive(const char* standbyAddress = kStandbyOnProduction) {
    rootA = std::make_unique<testing::TempMachineRoot>();
    if (!Configure(ha::HA_MODE_ACTIVE, kKey, Bytes(ActiveRecord("web-1", standbyAddress)), "Activ.dat")) return false;
    active = std::make_unique<testing::VelmoraUnderTest>(*rootA);
    active->SetExecPrefix(net.a.ExecPrefix());
    return active->Start();
  }
  bool Linked() {
    return testing::WaitFor([&] { return HoldsProduction(net.a, "vA"); }, 10s) &&
           testing::WaitFor([&] { return Logged(*standby, "web-1: Successfuly connected!"); }, 10s);
  }
  bool Up(const char* standbyAddress = kStandbyOnProduction) {
    return net.ok && StartStandby() && StartActive(standbyAddress) && Linked();
  }
  // Starts the standby again under its own machine root.
  bool StartStandbyAgain() {
    const char* previous = ::getenv("VELMORA_ROOT");
    const std::string before = previous ? previous : "";
    ::setenv("VELMORA_ROOT", rootS.path().c_str(), 1);
    const bool up = standby->Start();
    ::setenv("VELMORA_ROOT", before.c_str(), 1);
    return up;
  }
  // How often the active's log says it linked.
  size_t ActiveLinks() {
    const std::string log = active->Log();
    size_t n = 0;
    for (size_t at = log.find("Successfuly connected!"); at != std::string::npos;
         at = log.find("Successfuly connected!", at + 1))
      ++n;
    return n;
  }
};

enum class Failure { kDiesClientNew, kDiesClientTalking, kGoesSilent };

void RunFailover(benchmark::State& state, Failure failure) {
  for (auto _ : state) {
    // The client resolves the moved address again at once instead of after the usual second.
    FreshPair pair(PairNetwork::Link::kOverProduction, PairNetwork::ClientArp::kFastRetry);
    if (!pair.Up()) {
      state.SkipWithError(("the pair did not come up: " + pair.net.error).c_str());
      break;
    }
    if (failure != Failure::kDiesClientNew && !TalkToActive(pair.net.c)) {
      state.SkipWithError("the client did not reach the active");
      break;
    }
    const auto failed = std::chrono::steady_clock::now();
    if (failure == Failure::kGoesSilent) {
      pair.net.a.SetLinkUp("vA", false);
    } else {
      pair.active->Kill();
      pair.net.a.Ip({"address", "del", "10.77.0.100/24", "dev", "vA"});
    }
    while (!Answered(pair.net.c) && std::chrono::steady_clock::now() - failed < kGiveUpAfter) {
    }
    state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - failed));
  }
}

enum class Away { kStopped, kKilled, kCutOff };

// The standby goes away for 12 s and comes back; the time is the client's longest wait.
void RunStandbyAway(benchmark::State& state, Away away) {
  double relink = 0;
  for (auto _ : state) {
    FreshPair pair;
    if (!pair.Up()) {
      state.SkipWithError(("the pair did not come up: " + pair.net.error).c_str());
      break;
    }
    ProductionClient client(pair.net.c);
    testing::WaitFor([&] { return client.Answers() >= 5; }, 5s);
    const size_t links = pair.ActiveLinks();
    switch (away) {
      case Away::kStopped: pair.standby->Stop(); break;
      case Away::kKilled: pair.standby->Kill(); break;
      case Away::kCutOff: pair.net.c.SetLinkUp("cS", false); break;
    }
    std::this_thread::sleep_for(kAway);
    if (away == Away::kCutOff) {
      pair.net.c.SetLinkUp("cS", true);
    } else if (!pair.StartStandbyAgain()) {
      state.SkipWithError("the standby did not start again");
      break;
    }
    const auto back = std::chrono::steady_clock::now();
    // Linked again: greeted (a cut-off standby took over meanwhile and greets with "taken over").
    const bool linked = testing::WaitFor(
        [&] {
          return pair.ActiveLinks() > links ||
                 (away == Away::kCutOff && !HoldsProduction(pair.net.a, "vA") && HoldsProduction(pair.net.s, "vS"));
        },
        kGiveUpAfter);
    relink = Seconds(std::chrono::steady_clock::now() - back);
    if (!linked) {
      state.SkipWithError("the active did not link again");
      break;
    }
    std::this_thread::sleep_for(500ms);
    state.SetIterationTime(Seconds(client.LongestOutage()));
    state.counters["relink_s"] = relink;
  }
}

enum class Cut { kLinkNetworkDown, kLinkPortBlocked };
enum class Measured { kLongestOnBoth, kClientsLongestWait };

// The link between the machines is cut (their network of its own down, or the standby's link port
// blocked on the production network) while the client connects every 10 ms; the time is the
// longest the address was on both machines, or the client's longest wait for an answer from the
// cut until 6 s after the address is on the standby alone.
void RunLinkCut(benchmark::State& state, Cut cut, Measured measured) {
  const bool ownNetwork = cut == Cut::kLinkNetworkDown;
  for (auto _ : state) {
    FreshPair pair(ownNetwork ? PairNetwork::Link::kOwnNetwork : PairNetwork::Link::kOverProduction);
    if (!pair.Up(ownNetwork ? kStandbyOnLinkNetwork : kStandbyOnProduction)) {
      state.SkipWithError(("the pair did not come up: " + pair.net.error).c_str());
      break;
    }
    ProductionClient client(pair.net.c);
    testing::WaitFor([&] { return client.Answers() >= 5; }, 5s);
    BothHoldWatch both(pair.net.a, pair.net.s);
    if (!(ownNetwork ? pair.net.s.SetLinkUp("lS", false) : BlockPort(pair.net.s, kStandbyPort))) {
      state.SkipWithError("the link could not be cut");
      break;
    }
    const bool moved = testing::WaitFor(
        [&] { return HoldsProduction(pair.net.s, "vS") && !HoldsProduction(pair.net.a, "vA"); }, kGiveUpAfter);
    std::this_thread::sleep_for(measured == Measured::kClientsLongestWait ? 6s : 500ms);
    if (!moved) {
      state.SkipWithError("the address did not end on one machine");
      break;
    }
    state.SetIterationTime(
        Seconds(measured == Measured::kLongestOnBoth ? both.Longest() : client.LongestOutage()));
    CountActiveView(state, *pair.active);
  }
}

// The standby is killed 3 s after a take-over and started again, then the old active; the time is
// the longest the address was on both machines.
void RunKilledAfterTakeover(benchmark::State& state) {
  for (auto _ : state) {
    FreshPair pair;
    if (!pair.Up()) {
      state.SkipWithError(("the pair did not come up: " + pair.net.error).c_str());
      break;
    }
    pair.active->Kill();
    pair.net.a.Ip({"address", "del", "10.77.0.100/24", "dev", "vA"});
    testing::WaitFor([&] { return Logged(*pair.standby, "web-1: Failover successfuly executed!"); }, 10s);
    std::this_thread::sleep_for(3s);
    pair.standby->Kill();
    if (!pair.StartStandbyAgain()) {
      state.SkipWithError("the standby did not start again");
      break;
    }
    BothHoldWatch both(pair.net.a, pair.net.s);
    if (!pair.active->Start() ||
        !testing::WaitFor([&] { return Logged(*pair.active, "Velmora has started!"); }, 10s)) {
      state.SkipWithError("the old active did not start again");
      break;
    }
    std::this_thread::sleep_for(3s);
    state.SetIterationTime(Seconds(both.Longest()));
  }
}

// A crowd of idle connections on the standby port; the time from the active's start until it is
// linked.
void RunCrowd(benchmark::State& state, int sockets, int addresses) {
  for (auto _ : state) {
    FreshPair pair;
    if (!pair.net.ok || !pair.StartStandby()) {
      state.SkipWithError(("the standby did not come up: " + pair.net.error).c_str());
      break;
    }
    IdleCrowd crowd(pair.net.a, pair.net.s, sockets, addresses);
    if (!crowd.ok() || !testing::WaitFor([&] { return crowd.Connects() >= static_cast<size_t>(sockets); }, 10s)) {
      state.SkipWithError("the crowd did not come");
      break;
    }
    std::this_thread::sleep_for(1s);
    const auto started = std::chrono::steady_clock::now();
    if (!pair.StartActive() ||
        !testing::WaitFor([&] { return Logged(*pair.standby, "web-1: Successfuly connected!"); }, kGiveUpAfter)) {
      state.SkipWithError("the active did not link");
      break;
    }
    state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - started));
  }
}

enum class Claimed { kOnceLinked, kOnceStandbyStopped, kEverySecondLinked };

// The client's machine announces the production address; see the rows above.
void RunThirdHost(benchmark::State& state, Claimed claimed) {
  for (auto _ : state) {
    FreshPair pair;
    if (!pair.Up()) {
      state.SkipWithError(("the pair did not come up: " + pair.net.error).c_str());
      break;
    }
    if (claimed == Claimed::kOnceStandbyStopped) {
      pair.standby->Stop();
      testing::WaitFor([&] { return Logged(*pair.active, "High availability link closed by the standby"); }, 10s);
    }
    ProductionClient client(pair.net.c);
    testing::WaitFor([&] { return client.Answers() >= 5; }, 5s);
    const int announcements = claimed == Claimed::kEverySecondLinked ? 10 : 1;
    for (int second = 0; second < announcements; ++second) {
      if (second > 0) std::this_thread::sleep_for(1s);
      if (!AnnounceFrom(pair.net.c, "br0", kProduction)) {
        state.SkipWithError("the third host could not announce");
        break;
      }
    }
    const auto last = std::chrono::steady_clock::now();
    if (claimed == Claimed::kEverySecondLinked) {
      const size_t answers = client.Answers();
      testing::WaitFor([&] { return client.Answers() > answers; }, kGiveUpAfter);
      state.SetIterationTime(Seconds(std::chrono::steady_clock::now() - last));
    } else {
      std::this_thread::sleep_for(15s);
      state.SetIterationTime(Seconds(client.LongestOutage()));
    }
    state.counters["held"] = HoldsProduction(pair.net.a, "vA") ? 1 : 0;
  }
}

void BM_ActiveDiesClientWithoutNeighbourEntry(benchmark::State& state) { RunFailover(state, Failure::kDiesClientNew); }
void BM_ActiveDiesClientWithFreshNeighbourEntry(benchmark::State& state) {
  RunFailover(state, Failure::kDiesClientTalking);
}
void BM_ActiveGoesSilentClientWithFreshNeighbourEntry(benchmark::State& state) {
  RunFailover(state, Failure::kGoesSilent);
}
void BM_StandbyStoppedFor12sLongestClientOutage(benchmark::State& state) { RunStandbyAway(state, Away::kStopped); }
void BM_StandbyKilledFor12sLongestClientOutage(benchmark::State& state) { RunStandbyAway(state, Away::kKilled); }
void BM_StandbyCutOffFor12sLongestClientOutage(benchmark::State& state) { RunStandbyAway(state, Away::kCutOff); }
void BM_LinkCutLongestOnBoth(benchmark::State& state) {
  RunLinkCut(state, Cut::kLinkNetworkDown, Measured::kLongestOnBoth);
}
void BM_StandbyKilledAfterTakeoverLongestOnBoth(benchmark::State& state) { RunKilledAfterTakeover(state); }
void BM_Crowd64From16ActiveLinked(benchmark::State& state) { RunCrowd(state, 64, 16); }
void BM_Crowd2000From1000ActiveLinked(benchmark::State& state) { RunCrowd(state, 2000, 1000); }
void BM_ThirdHostAnnouncesOnceLinkedLongestClientOutage(benchmark::State& state) {
  RunThirdHost(state, Claimed::kOnceLinked);
}
void BM_ThirdHostAnnouncesOnceStandbyStoppedLongestClientOutage(benchmark::State& state) {
  RunThirdHost(state, Claimed::kOnceStandbyStopped);
}
void BM_ThirdHostAnnouncesEverySecondFor10sServedAgainAfterLast(benchmark::State& state) {
  RunThirdHost(state, Claimed::kEverySecondLinked);
}
void BM_TakeoverWithTheActiveAliveLongestOnBoth(benchmark::State& state) {
  RunLinkCut(state, Cut::kLinkPortBlocked, Measured::kLongestOnBoth);
}
void BM_TakeoverThroughCutLinkLongestClientOutage(benchmark::State& state) {
  RunLinkCut(state, Cut::kLinkPortBlocked, Measured::kClientsLongestWait);
}

// One run per repetition, each from fresh namespaces; the report gives the median of the runs.
BENCHMARK(BM_ActiveDiesClientWithoutNeighbourEntry)
    ->UseManualTime()->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActiveDiesClientWithFreshNeighbourEntry)
    ->UseManualTime()->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActiveGoesSilentClientWithFreshNeighbourEntry)
    ->UseManualTime()->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandbyStoppedFor12sLongestClientOutage)
    ->UseManualTime()->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandbyKilledFor12sLongestClientOutage)
    ->UseManualTime()->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandbyCutOffFor12sLongestClientOutage)
    ->UseManualTime()->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkCutLongestOnBoth)->UseManualTime()->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandbyKilledAfterTakeoverLongestOnBoth)
    ->UseManualTime()->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crowd64From16ActiveLinked)->UseManualTime()->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crowd2000From1000ActiveLinked)
    ->UseManualTime()->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);
// Each run of the claims' rows takes over 15 s: five runs each.
BENCHMARK(BM_ThirdHostAnnouncesOnceLinkedLongestClientOutage)
    ->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThirdHostAnnouncesOnceStandbyStoppedLongestClientOutage)
    ->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThirdHostAnnouncesEverySecondFor10sServedAgainAfterLast)
    ->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeoverWithTheActiveAliveLongestOnBoth)
    ->UseManualTime()->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeoverThroughCutLinkLongestClientOutage)
    ->UseManualTime()->Iterations(1)->Repetitions(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::pair

BENCHMARK_MAIN();
