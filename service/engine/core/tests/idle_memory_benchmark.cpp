// The resident memory (VmRSS) of a started, idle velmora with no account and with 1 000 accounts
// of an installed update plug-in: the service is started, left alone for two seconds after its
// console server listens, and its VmRSS and thread count are read from /proc.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/persist/atomic_file.h"
#include "service/engine/core/tests/engine_fixture.h"
#include "protocol/wire/message_codes.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/plugins/test_plugins.h"

namespace {

using namespace velmora;
using namespace velmora::engine;

constexpr auto kSettle = std::chrono::seconds(2);

// A value of /proc/<pid>/status ("VmRSS:", "Threads:"), as its leading number; -1 when missing.
long StatusValue(int pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  }
  return -1;
}

void BM_IdleServiceRss(benchmark::State& state) {
  const int accounts = static_cast<int>(state.range(0));
  double rssKb = 0;
  double threads = 0;
  for (auto _ : state) {
    testing::TempMachineRoot root;
    testing::InstallTestPlugins();
    testing::VelmoraUnderTest velmora{root};
    if (!velmora.Start("pw") || velmora.Stop() != 0) {  // makes the folders and Conf.dat
      state.SkipWithError("velmora did not start");
      return;
    }
    records::ListEncoder encoder;
    for (int i = 0; i < accounts; ++i) {
      encoder.Append(records::DdnsAccount(
          Account(1, 1, "host" + std::to_string(i) + ".dyn.example.invalid", testing::UpdateSettings(2, "good"))));
    }
    persist::WriteFileAtomic(root.DataFolder() + "ddns.dat", std::move(encoder).Finish());
    if (!velmora.Launch()) {
      state.SkipWithError("velmora did not start");
      return;
    }
    std::this_thread::sleep_for(kSettle);
    rssKb += static_cast<double>(StatusValue(velmora.Pid(), "VmRSS:"));
    threads += static_cast<double>(StatusValue(velmora.Pid(), "Threads:"));
    // The accounts were loaded: the console is sent one record for each.
    testing::ConsoleClient console;
    int listed = 0;
    if (console.Connect(velmora.Port()) && console.Login("pw") && console.Send(link::MSG_DDNS_LIST)) {
      while (console.Expect(link::MSG_KIND_DATA, link::MSG_DDNS_ADD, std::chrono::seconds(1))) ++listed;
    }
    velmora.Stop();
    if (listed != accounts) {
      state.SkipWithError("the service did not load its accounts");
      return;
    }
  }
  state.counters["rss_kB"] = benchmark::Counter(rssKb, benchmark::Counter::kAvgIterations);
  state.counters["threads"] = benchmark::Counter(threads, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_IdleServiceRss)->Arg(0)->Arg(1000)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
