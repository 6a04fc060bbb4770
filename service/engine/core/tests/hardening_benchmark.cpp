// Costs that hostile input or a large configuration used to drive up: start-up and add rate
// with 10 000 accounts (with their plug-in installed and without it), CPU per update in a round
// of 1 000 accounts, and the service's memory while one console stalls and another asks for
// large answers that go to every console.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

#include "platform/persist/atomic_file.h"
#include "protocol/wire/message_codes.h"
#include "service/engine/core/ddns_update_worker.h"
#include "service/engine/core/tests/plugin_engine_fixture.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/plugins/test_plugins.h"
#include "testsupport/process_status.h"

namespace {

using namespace velmora;
using namespace velmora::engine;
using records::ListType;
using Clock = std::chrono::steady_clock;

constexpr int kAccounts = 10000;
constexpr int kRoundAccounts = 1000;

std::vector<uint8_t> AccountFile(int count) {
  ListEncoder encoder;
  const auto settings = testing::UpdateSettings(2, "good");
  for (int i = 0; i < count; ++i) {
    encoder.Append(DdnsAccount(Account(1, 1, "host" + std::to_string(i) + ".dyn.example.net", settings)));
  }
  return std::move(encoder).Finish();
}

// A real velmora with 10 000 accounts in its list, from its start until its console server
// listens (the time the accounts' plug-in classes are looked up in).
void BM_StartUpWith10000Accounts(benchmark::State& state, bool pluginInstalled) {
  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora{root};
  if (pluginInstalled) testing::InstallTestPlugins();
  if (!velmora.Start() || velmora.Stop() != 0) {
    state.SkipWithError("velmora did not start");
    return;
  }
  const std::vector<uint8_t> file = AccountFile(kAccounts);
  for (auto _ : state) {
    persist::WriteFileAtomic(root.DataFolder() + "ddns.dat", file);
    const auto begin = Clock::now();
    const bool up = velmora.Launch();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    velmora.Stop();
    if (!up) state.SkipWithError("velmora did not start");
  }
}

// Console adds to a list of 10 000 accounts through the engine: the record, the plug-in class
// lookup and the list file written at every add.
void BM_AddTo10000Accounts(benchmark::State& state, bool pluginInstalled) {
  EngineFixture f;
  if (pluginInstalled) testing::InstallTestPlugins();
  persist::WriteFileAtomic(f.settings.GetDataFolder() + "ddns.dat", AccountFile(kAccounts));
  f.engine.LoadList(ListType::kDdns);
  const auto record = Bytes(Account(1, 1, "added.dyn.example.net", testing::UpdateSettings(2, "good")));
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.engine.AddListItem(ListType::kDdns, record));
    state.PauseTiming();
    EngineFixture::Drain(f.ddns);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}

// The update worker over a round of 1 000 accounts whose plug-in reports success at once: what
// the service itself spends per update.
void BM_UpdateRoundOf1000Accounts(benchmark::State& state) {
  PluginEngineFixture f;
  ::unsetenv(testing::kTestPluginLogVariable);  // no call log: only the service's own work
  f.ipCache.Set(1, "203.0.113.9");
  persist::WriteFileAtomic(f.settings.GetDataFolder() + "ddns.dat", AccountFile(kRoundAccounts));
  f.engine.LoadList(ListType::kDdns);
  AccountUpdateLocks locks;
  DdnsUpdateWorker worker(f.engine, locks);
  for (auto _ : state) {
    f.engine.QueueDdnsUpdate(records::kNoId);
    for (auto& job : EngineFixture::Drain(f.ddns)) worker.Handle(job);
    state.PauseTiming();
    f.outlet.sent.clear();
    EngineFixture::Drain(f.notifications);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRoundAccounts);
}

long PeakRssKb(int pid) { return testing::ProcStatusValue(pid, "VmHWM"); }

// A real velmora while one logged-in console stops reading and another asks 40 times for an
// answer of 1 MiB that goes to every console: the peak resident memory of the service.
void BM_MemoryWithAStalledConsole(benchmark::State& state) {
  for (auto _ : state) {
    testing::TempMachineRoot root;
    testing::VelmoraUnderTest velmora{root};
    if (!velmora.Start()) {
      state.SkipWithError("velmora did not start");
      return;
    }
    testing::ConsoleClient stalled;
    testing::ConsoleClient sender;
    stalled.Connect(velmora.Port());
    stalled.Login(velmora.Password());
    sender.Connect(velmora.Port());
    sender.Login(velmora.Password());
    const std::vector<uint8_t> name(1 << 20, 'n');
    for (int i = 0; i < 40; ++i) {
      sender.Send(wire::MSG_GET_TARGET_STATE, name);
      sender.Expect(wire::MSG_KIND_DATA, wire::MSG_TARGET_STATE);
    }
    state.counters["peak_rss_MiB"] = static_cast<double>(PeakRssKb(velmora.Pid())) / 1024.0;
    velmora.Stop();
  }
}

BENCHMARK_CAPTURE(BM_StartUpWith10000Accounts, plugin_installed, true)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartUpWith10000Accounts, plugin_missing, false)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddTo10000Accounts, plugin_installed, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AddTo10000Accounts, plugin_missing, false)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateRoundOf1000Accounts)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryWithAStalledConsole)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
