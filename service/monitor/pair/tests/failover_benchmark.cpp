// Time from the failure of the active to the production address being answered by the standby:
// an active and a standby velmora in network namespaces of their own, bridged to a third
// namespace from which a client connects to the production address. Every run starts from fresh
// namespaces and a fresh pair, lets the active connect (it then holds the extra production
// address) and measures, once the active failed, until a TCP connection to the production address
// is accepted, which only the standby's server can do. Three cases:
//  - the active's service dies (killed; its machine drops the address) and the client has no
//    neighbour entry for the address yet;
//  - the same, but the client was talking to the active, so its neighbour entry points at the
//    active's hardware address until the standby's announcement corrects it;
//  - the active's machine goes silent (its link down, nothing closed) while the client talks to
//    it: the standby has to find the active dead first.
// Needs root (network namespaces); without it the benchmark reports an error.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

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

constexpr const char* kProductionText = "10.77.0.100";
constexpr auto kGiveUpAfter = 60s;

struct Net {
  NetworkNamespace a, s, c;
  bool ok = false;
  std::string error;

  Net() {
    if (!a.ok() || !s.ok() || !c.ok()) {
      error = a.error();
      return;
    }
    ok = a.AddVethPair("vA", "02:00:00:00:00:0a", "cA", "02:00:00:00:00:1a") &&
         a.Ip({"link", "set", "cA", "netns", c.name()}) &&
         s.AddVethPair("vS", "02:00:00:00:00:0b", "cS", "02:00:00:00:00:1b") &&
         s.Ip({"link", "set", "cS", "netns", c.name()}) && c.Ip({"link", "add", "br0", "type", "bridge"}) &&
         c.Ip({"link", "set", "cA", "master", "br0"}) && c.Ip({"link", "set", "cS", "master", "br0"}) &&
         c.SetLinkUp("cA", true) && c.SetLinkUp("cS", true) && c.SetLinkUp("br0", true) &&
         c.AddAddress("br0", "10.77.0.3/24") && a.AddAddress("vA", "10.77.0.1/24") && a.SetLinkUp("vA", true) &&
         s.AddAddress("vS", "10.77.0.2/24") && s.SetLinkUp("vS", true);
    // The client resolves the moved address again at once instead of after the usual second.
    ok = ok && c.RunProgram({"/usr/sbin/sysctl", "-q", "-w", "net.ipv4.neigh.br0.retrans_time_ms=10"}).exitCode == 0;
    if (!ok) error = a.error() + s.error() + c.error();
  }
};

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

// A connection to the production address from the client namespace within 50 ms.
bool Answered(NetworkNamespace& c) {
  bool answered = false;
  c.Run([&] {
    wire::FramedSocket probe;
    answered = probe.Connect(pair::kStandbyPort, kProductionText, 50ms);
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

enum class Failure { kDiesClientNew, kDiesClientTalking, kGoesSilent };

void RunFailover(benchmark::State& state, Failure failure) {
  for (auto _ : state) {
    Net net;
    if (!net.ok) {
      state.SkipWithError(("network namespaces: " + net.error).c_str());
      return;
    }
    testing::TempMachineRoot rootS;
    if (!pair::Configure(ha::HA_MODE_STANDBY, pair::kKey, Bytes(pair::StandbyRecord(ha::FAILOVER_ADD_IP)), "Stdby.dat")) break;
    testing::VelmoraUnderTest standby(rootS);
    standby.SetExecPrefix(net.s.ExecPrefix());
    // Each node is set up and started while its own machine root is the one in force.
    if (!standby.Start("pw") ||
        !testing::WaitFor([&] { return standby.Log().find("Standby Server started") != std::string::npos; }, 10s)) {
      state.SkipWithError("the standby did not come up");
      break;
    }
    testing::TempMachineRoot rootA;
    if (!pair::Configure(ha::HA_MODE_ACTIVE, pair::kKey, Bytes(pair::ActiveRecord("web-1")), "Activ.dat")) break;
    testing::VelmoraUnderTest active(rootA);
    active.SetExecPrefix(net.a.ExecPrefix());
    if (!active.Start("pw") || !testing::WaitFor([&] { return pair::HoldsProduction(net.a, "vA"); }, 10s) ||
        !testing::WaitFor([&] { return standby.Log().find("web-1: Successfuly connected!") != std::string::npos; },
                          10s)) {
      state.SkipWithError("the pair did not come up");
      break;
    }
    if (failure != Failure::kDiesClientNew && !TalkToActive(net.c)) {
      state.SkipWithError("the client did not reach the active");
      break;
    }

    const auto failed = std::chrono::steady_clock::now();
    if (failure == Failure::kGoesSilent) {
      net.a.SetLinkUp("vA", false);
    } else {
      active.Kill();
      net.a.Ip({"address", "del", "10.77.0.100/24", "dev", "vA"});
    }
    while (!Answered(net.c) && std::chrono::steady_clock::now() - failed < kGiveUpAfter) {
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - failed).count());
    active.Stop();
    standby.Stop();
  }
}

void BM_ActiveDiesClientWithoutNeighbourEntry(benchmark::State& state) { RunFailover(state, Failure::kDiesClientNew); }
void BM_ActiveDiesClientWithFreshNeighbourEntry(benchmark::State& state) {
  RunFailover(state, Failure::kDiesClientTalking);
}
void BM_ActiveGoesSilentClientWithFreshNeighbourEntry(benchmark::State& state) {
  RunFailover(state, Failure::kGoesSilent);
}

// One run per repetition, each from fresh namespaces; the report gives the median of the runs.
BENCHMARK(BM_ActiveDiesClientWithoutNeighbourEntry)
    ->UseManualTime()->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActiveDiesClientWithFreshNeighbourEntry)
    ->UseManualTime()->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ActiveGoesSilentClientWithFreshNeighbourEntry)
    ->UseManualTime()->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::pair

BENCHMARK_MAIN();
