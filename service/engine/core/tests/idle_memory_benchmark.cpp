// The resident memory (VmRSS) of a started, idle velmora with no account and with 1 000 accounts
// of an installed update plug-in, and of the same service after one update round of its 1 000
// accounts: the service is left alone for two seconds after it listens (or after the round), and
// its VmRSS and thread count are read from /proc.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/persist/atomic_file.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "service/engine/core/tests/engine_fixture.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/plugins/test_plugins.h"
#include "testsupport/process_status.h"

namespace {

using namespace velmora;
using namespace velmora::engine;

constexpr auto kSettle = std::chrono::seconds(2);

// Starts velmora under `root` with `accounts` accounts of the test update plug-in and, with
// `method`, the test address source as their detection method; false when it did not come up.
bool StartWithAccounts(const testing::TempMachineRoot& root, testing::VelmoraUnderTest& velmora, int accounts,
                       bool method) {
  if (!velmora.Start("pw") || velmora.Stop() != 0) return false;  // makes the folders and Conf.dat
  ListEncoder encoder;
  for (int i = 0; i < accounts; ++i) {
    encoder.Append(DdnsAccount(
        Account(1, 1, "host" + std::to_string(i) + ".dyn.example.invalid", testing::UpdateSettings(2, "good"))));
  }
  persist::WriteFileAtomic(root.DataFolder() + "ddns.dat", std::move(encoder).Finish());
  if (method) {
    ListEncoder methods;
    methods.Append(IpDetectionMethod(Method(1, "source", testing::SourceSettings("192.0.2.7"), 86400)));
    persist::WriteFileAtomic(root.DataFolder() + "ipdet.dat", std::move(methods).Finish());
  }
  return velmora.Launch();
}

struct Figures {
  double rssKb = 0;
  double threads = 0;
  void Add(int pid) {
    rssKb += static_cast<double>(testing::ProcStatusValue(pid, "VmRSS"));
    threads += static_cast<double>(testing::ProcStatusValue(pid, "Threads"));
  }
  void Report(benchmark::State& state) const {
    state.counters["rss_kB"] = benchmark::Counter(rssKb, benchmark::Counter::kAvgIterations);
    state.counters["threads"] = benchmark::Counter(threads, benchmark::Counter::kAvgIterations);
  }
};

void BM_IdleServiceRss(benchmark::State& state) {
  const int accounts = static_cast<int>(state.range(0));
  Figures figures;
  for (auto _ : state) {
    testing::TempMachineRoot root;
    testing::InstallTestPlugins();
    testing::VelmoraUnderTest velmora{root};
    if (!StartWithAccounts(root, velmora, accounts, false)) {
      state.SkipWithError("velmora did not start");
      return;
    }
    std::this_thread::sleep_for(kSettle);
    figures.Add(velmora.Pid());
    // The accounts were loaded: the console is sent one record for each.
    testing::ConsoleClient console;
    int listed = 0;
    if (console.Connect(velmora.Port()) && console.Login("pw") && console.Send(wire::MSG_DDNS_LIST)) {
      while (console.Expect(wire::MSG_KIND_DATA, wire::MSG_DDNS_ADD, std::chrono::seconds(1))) ++listed;
    }
    velmora.Stop();
    if (listed != accounts) {
      state.SkipWithError("the service did not load its accounts");
      return;
    }
  }
  figures.Report(state);
}

// The same service after one round: a console asks for a detection, the new address updates
// every account, the console sees each status and leaves; then the service idles again.
void BM_RssAfterAnUpdateRound(benchmark::State& state) {
  const int accounts = static_cast<int>(state.range(0));
  Figures figures;
  for (auto _ : state) {
    testing::TempMachineRoot root;
    testing::InstallTestPlugins();
    testing::VelmoraUnderTest velmora{root};
    if (!StartWithAccounts(root, velmora, accounts, true)) {
      state.SkipWithError("velmora did not start");
      return;
    }
    int statuses = 0;
    {
      testing::ConsoleClient console;
      if (console.Connect(velmora.Port()) && console.Login("pw") &&
          console.Send(wire::MSG_IPDET_RUN, wire::U32Data(1))) {
        while (statuses < accounts &&
               console.Expect(wire::MSG_KIND_DATA, wire::MSG_DDNS_STATUS, std::chrono::seconds(10)))
          ++statuses;
      }
    }
    std::this_thread::sleep_for(kSettle);
    figures.Add(velmora.Pid());
    velmora.Stop();
    if (statuses != accounts) {
      state.SkipWithError("the round did not update every account");
      return;
    }
  }
  figures.Report(state);
}

BENCHMARK(BM_IdleServiceRss)->Arg(0)->Arg(1000)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(BM_RssAfterAnUpdateRound)->Arg(1000)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
