// Saving and loading a 10 000-item account list and a 10 000-item ICMP list through the engine:
// encoding, the atomic file write and the load with its id numbering.
#include <benchmark/benchmark.h>

#include "platform/persist/atomic_file.h"
#include "service/engine/core/tests/engine_fixture.h"

namespace {

using namespace velmora;
using namespace velmora::engine;
using records::ListType;

constexpr int kItems = 10000;


// Builds the list by loading a file written once (adding items one by one saves at every add).
void Prepare(EngineFixture& f, ListType list) {
  const std::vector<uint8_t> settings(200, 0x5A);
  persist::LeWriter file;
  file.WriteU32(kItems);
  for (int i = 0; i < kItems; ++i) {
    if (list == ListType::kDdns) {
      DdnsAccount(Account(1, 1, "host" + std::to_string(i) + ".dyn.example.net", settings)).Write(file);
    } else {
      IcmpCheck(Icmp("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256))).Write(file);
    }
  }
  persist::WriteFileAtomic(f.settings.GetDataFolder() + std::string(records::ListFileName(list)), file.Take());
  f.engine.LoadList(list);
}

void BM_Save(benchmark::State& state, ListType list) {
  EngineFixture f;
  Prepare(f, list);
  for (auto _ : state) f.engine.SaveList(list);
  state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_Load(benchmark::State& state, ListType list) {
  EngineFixture f;
  Prepare(f, list);
  for (auto _ : state) {
    state.PauseTiming();
    EngineFixture g;
    persist::WriteFileAtomic(g.settings.GetDataFolder() + std::string(records::ListFileName(list)),
                             *persist::ReadFile(f.settings.GetDataFolder() + std::string(records::ListFileName(list))));
    state.ResumeTiming();
    g.engine.LoadList(list);
    benchmark::DoNotOptimize(g.engine.Accounts().Entries().data());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

BENCHMARK_CAPTURE(BM_Save, accounts, ListType::kDdns)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, icmp_checks, ListType::kIcmp)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, accounts, ListType::kDdns)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, icmp_checks, ListType::kIcmp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
