// The plug-in class lookups of the service with the test plug-ins installed: an item's class by
// its list and plug-in id (at every load, add and account change), and the creation of a fresh
// update worker of a known class (at every update).
#include <benchmark/benchmark.h>

#include "platform/com/activation.h"
#include "plugins/common/plugin_interfaces.h"
#include "service/engine/binding/plugin_binding.h"
#include "testsupport/plugins/test_plugins.h"
#include "testsupport/temp_root.h"

namespace {

using namespace velmora;

constexpr int32_t kUpdateBId = 2;  // the second update class listed

void BM_FindPluginClass(benchmark::State& state) {
  testing::TempMachineRoot root;
  testing::InstallTestPlugins();
  if (engine::FindPluginClass(records::ListType::kDdns, kUpdateBId) == com::GUID_NULL) {
    state.SkipWithError("the test plug-ins are not found");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(engine::FindPluginClass(records::ListType::kDdns, kUpdateBId));
  state.SetItemsProcessed(state.iterations());
}

void BM_CreateUpdateWorker(benchmark::State& state) {
  testing::TempMachineRoot root;
  testing::InstallTestPlugins();
  const com::Guid clsid = engine::FindPluginClass(records::ListType::kDdns, kUpdateBId);
  for (auto _ : state) {
    com::ComPtr<plugins::IIPUpdate> update;
    if (com::FAILED(com::CreateInstance(clsid, update)) || !update) {
      state.SkipWithError("the update worker could not be created");
      return;
    }
    benchmark::DoNotOptimize(update.Get());
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_FindPluginClass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateUpdateWorker)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
