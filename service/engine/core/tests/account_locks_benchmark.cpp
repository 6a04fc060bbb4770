// One acquire and release of an account's update lock while the update threads have already
// updated every one of N accounts (10, 1 000, 10 000): what serialising two updates of one
// account costs per update as the number of accounts grows.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "service/engine/core/ddns_update_worker.h"

namespace {

using namespace velmora;
using namespace velmora::engine;

void BM_AcquireAccountLock(benchmark::State& state) {
  const auto count = static_cast<size_t>(state.range(0));
  std::vector<std::shared_ptr<DdnsAccount>> accounts;
  for (size_t i = 0; i < count; ++i) accounts.push_back(std::make_shared<DdnsAccount>());
  AccountUpdateLocks locks;
  for (const auto& account : accounts) auto held = locks.Acquire(account);  // every account updated once
  size_t next = 0;
  for (auto _ : state) {
    auto held = locks.Acquire(accounts[next]);
    benchmark::DoNotOptimize(held);
    if (++next == count) next = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_AcquireAccountLock)->Arg(10)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
