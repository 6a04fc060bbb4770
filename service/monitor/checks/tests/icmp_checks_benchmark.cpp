// 1 000 ICMP checks of loopback addresses, all run at once in a real velmora program: the time
// until every check has reported a status to the console, and the service's thread count and
// resident memory (the highest seen) while they run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "platform/persist/atomic_file.h"
#include "platform/persist/le_writer.h"
#include "protocol/records/list_type.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "service/engine/records/icmp_check.h"
#include "service/engine/settings/service_settings.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/process_status.h"
#include "testsupport/temp_root.h"

namespace {

using namespace velmora;
using namespace std::chrono_literals;

constexpr int kChecks = 1000;


// The ICMP list file: 1 000 checks of addresses 127.0.x.y, one second time-out, a long interval
// so that only the run request starts them.
void WriteIcmpList(const testing::TempMachineRoot& root) {
  engine::ServiceSettings settings;
  settings.Load();
  settings.Save();  // makes the data folders
  persist::LeWriter file;
  file.WriteU32(kChecks);
  for (int i = 0; i < kChecks; ++i) {
    records::IcmpCheckFields fields;
    fields.check.interval = 1440;
    fields.timeout = 1;
    fields.target = records::ByteString::FromText("127.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1));
    engine::IcmpCheck(fields).Write(file);
  }
  persist::WriteFileAtomic(root.DataFolder() + std::string(records::ListFileName(records::ListType::kIcmp)),
                           file.Take());
}

void BM_ThousandIcmpChecksAtOnce(benchmark::State& state) {
  testing::TempMachineRoot root;
  WriteIcmpList(root);
  testing::VelmoraUnderTest velmora(root);
  testing::ConsoleClient console;
  if (!velmora.Start() || !console.Connect(velmora.Port()) || !console.Login(velmora.Password())) {
    state.SkipWithError("velmora did not start");
    return;
  }
  long maxThreads = 0;
  long maxRssKb = 0;
  int reported = 0;
  for (auto _ : state) {
    console.Send(wire::MSG_ICMP_RUN, wire::U32Data(0xFFFFFFFF));
    reported = 0;
    auto nextSample = std::chrono::steady_clock::now();
    while (reported < kChecks) {
      const auto m = console.Receive(5s);
      if (!m) break;
      if (m->Code() == wire::MSG_ICMP_STATUS) ++reported;
      if (std::chrono::steady_clock::now() >= nextSample) {
        maxThreads = std::max(maxThreads, testing::ProcStatusValue(velmora.Pid(), "Threads"));
        maxRssKb = std::max(maxRssKb, testing::ProcStatusValue(velmora.Pid(), "VmRSS"));
        nextSample += 20ms;
      }
    }
    if (reported < kChecks) state.SkipWithError("not every check reported");
  }
  state.counters["checks_reported"] = reported;
  state.counters["service_threads"] = static_cast<double>(maxThreads);
  state.counters["service_rss_kB"] = static_cast<double>(maxRssKb);
  state.SetItemsProcessed(state.iterations() * kChecks);
}
BENCHMARK(BM_ThousandIcmpChecksAtOnce)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
