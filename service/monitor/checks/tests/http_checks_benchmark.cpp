// HTTP checks of a loopback web server that answers each request after 1 s, all run at once in a
// real velmora program: the time until every check has reported a status to the console, and the
// service's thread count and resident memory when idle and the highest seen while they run. The argument is
// the number of checks (1 000 for the service's figure; fewer to measure a build that runs one
// check of a kind at a time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <set>

#include "platform/persist/atomic_file.h"
#include "platform/persist/le_writer.h"
#include "protocol/records/list_type.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "service/engine/records/http_check.h"
#include "service/engine/settings/service_settings.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/http_server/http_test_server.h"
#include "testsupport/process_status.h"
#include "testsupport/temp_root.h"

namespace {

using namespace velmora;
using namespace std::chrono_literals;

constexpr auto kAnswerDelay = 1s;


// The HTTP list file: `count` checks of the server, a long interval so that only the run request
// starts them.
void WriteHttpList(const testing::TempMachineRoot& root, const testing::HttpTestServer& server, int count) {
  engine::ServiceSettings settings;
  settings.Load();
  settings.Save();  // makes the data folders
  persist::LeWriter file;
  file.WriteU32(static_cast<uint32_t>(count));
  for (int i = 0; i < count; ++i) {
    records::HttpCheckFields fields;
    fields.check.interval = 1440;
    fields.url = records::ByteString::FromText(server.Url("/check/" + std::to_string(i)));
    engine::HttpCheck(fields).Write(file);
  }
  persist::WriteFileAtomic(root.DataFolder() + std::string(records::ListFileName(records::ListType::kHttp)),
                           file.Take());
}

void BM_HttpChecksOfASlowServerAtOnce(benchmark::State& state) {
  const int checks = static_cast<int>(state.range(0));
  testing::HttpTestServer server;
  server.SetHandler([](const testing::ReceivedRequest&) {
    testing::ScriptedResponse reply = testing::ScriptedResponse::WithLength(200, "");
    reply.delay = kAnswerDelay;
    return reply;
  });
  testing::TempMachineRoot root;
  WriteHttpList(root, server, checks);
  testing::VelmoraUnderTest velmora(root);
  testing::ConsoleClient console;
  if (!velmora.Start() || !console.Connect(velmora.Port()) || !console.Login(velmora.Password())) {
    state.SkipWithError("velmora did not start");
    return;
  }
  const long idleThreads = testing::ProcStatusValue(velmora.Pid(), "Threads");
  const long idleRssKb = testing::ProcStatusValue(velmora.Pid(), "VmRSS");
  long maxThreads = 0;
  long maxRssKb = 0;
  std::set<uint32_t> reported;  // check ids; the check timer may run a check again meanwhile
  for (auto _ : state) {
    console.Send(wire::MSG_HTTP_RUN, wire::U32Data(0xFFFFFFFF));
    reported.clear();
    auto nextSample = std::chrono::steady_clock::now();
    while (reported.size() < static_cast<size_t>(checks)) {
      const auto m = console.Receive(15s);
      if (!m) break;
      if (m->Code() == wire::MSG_HTTP_STATUS && m->Data().size() >= 4) {
        reported.insert(static_cast<uint32_t>(m->Data()[0] | m->Data()[1] << 8 | m->Data()[2] << 16 |
                                              m->Data()[3] << 24));
      }
      if (std::chrono::steady_clock::now() >= nextSample) {
        maxThreads = std::max(maxThreads, testing::ProcStatusValue(velmora.Pid(), "Threads"));
        maxRssKb = std::max(maxRssKb, testing::ProcStatusValue(velmora.Pid(), "VmRSS"));
        nextSample += 100ms;
      }
    }
    if (reported.size() < static_cast<size_t>(checks)) state.SkipWithError("not every check reported");
  }
  state.counters["checks_reported"] = static_cast<double>(reported.size());
  state.counters["service_threads_idle"] = static_cast<double>(idleThreads);
  state.counters["service_threads_max"] = static_cast<double>(maxThreads);
  state.counters["service_rss_idle_kB"] = static_cast<double>(idleRssKb);
  state.counters["service_rss_max_kB"] = static_cast<double>(maxRssKb);
  state.SetItemsProcessed(state.iterations() * checks);
}
BENCHMARK(BM_HttpChecksOfASlowServerAtOnce)->Arg(40)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
