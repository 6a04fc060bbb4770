// A console's changes to a real velmora over loopback, each on disk before its answer: a burst of
// adds sent at once by one console (the rate at which they are answered), and adds sent one at a
// time, each waiting for its answer (the cost of one change alone).
#include <benchmark/benchmark.h>

#include <chrono>

#include "service/engine/core/tests/engine_fixture.h"
#include "protocol/wire/message_codes.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"

namespace velmora::link {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A paused check of an address: stored and answered like any other, but never probed, so the
// service does nothing else while it is measured.
wire::ProtocolMessage AddRequest(int i) {
  const std::string target = "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." +
                             std::to_string(i % 256);
  return wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_ICMP_ADD,
                               engine::Bytes(engine::Icmp(target, 5, /*paused=*/true)));
}

// Per iteration: a velmora in a fresh machine root and a console logged in to it; `send` sends
// `count` adds and tells whether every one was answered. The time is what `send` took.
template <typename Send>
void MeasureAdds(benchmark::State& state, int count, Send&& send) {
  for (auto _ : state) {
    testing::TempMachineRoot root;
    testing::VelmoraUnderTest velmora{root};
    testing::ConsoleClient console;
    if (!velmora.Start() || !console.Connect(velmora.Port()) || !console.Login(velmora.Password())) {
      state.SkipWithError("velmora did not start or let the console in");
      return;
    }
    const auto begin = Clock::now();
    if (!send(console)) {
      state.SkipWithError("answers lost");
      return;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    state.SetIterationTime(seconds);
    state.counters["adds_per_s"] = static_cast<double>(count) / seconds;
    velmora.Stop();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// `range(0)` adds sent at once by one console; the time from the first request to the last answer.
void BM_BurstOfAdds(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  std::vector<wire::ProtocolMessage> requests;
  for (int i = 0; i < count; ++i) requests.push_back(AddRequest(i));
  MeasureAdds(state, count, [&](testing::ConsoleClient& console) {
    return console.SendAll(requests, requests.size(), 600s).size() == requests.size();
  });
}
BENCHMARK(BM_BurstOfAdds)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// `range(0)` adds, each sent once the one before was answered: what a change alone costs.
void BM_AddsOneAtATime(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  MeasureAdds(state, count, [&](testing::ConsoleClient& console) {
    for (int i = 0; i < count; ++i) {
      if (!console.Send(AddRequest(i)) || !console.Expect(wire::MSG_KIND_DATA, wire::MSG_ICMP_ADD)) return false;
    }
    return true;
  });
}
BENCHMARK(BM_AddsOneAtATime)->Arg(200)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::link

BENCHMARK_MAIN();
