// How long a real velmora program takes from SIGTERM to its exit: while 16 link checks of a web
// server that drips a byte every 5 s and 16 FTP checks of a server that never greets (stored
// time-out 300 s) are under way; and with N dynamic-DNS names (accounts of the test plug-in), a
// console logged in and gone, and nothing under way. Each iteration starts a fresh program.
#include <benchmark/benchmark.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include "platform/persist/atomic_file.h"
#include "platform/persist/le_writer.h"
#include "protocol/records/list_type.h"
#include "protocol/records/record_ids.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "service/engine/records/greeting_check.h"
#include "service/engine/records/http_check.h"
#include "service/engine/records/list_codec.h"
#include "service/engine/core/tests/engine_fixture.h"
#include "service/engine/settings/service_settings.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/http_server/http_test_server.h"
#include "testsupport/plugins/test_plugins.h"
#include "testsupport/temp_root.h"

namespace {

using namespace velmora;
using namespace std::chrono_literals;

constexpr int kChecksOfEachKind = 16;

// Writes the link and FTP list files into the root's data folder, so the program loads the checks
// at start. Every link check points at the same URL and every FTP check at the same silent port.
void WriteLists(const testing::TempMachineRoot& root, const std::string& link, uint16_t silentPort) {
  engine::ServiceSettings settings;
  settings.Load();
  settings.Save();  // makes the data folders
  // Each encoder keeps records in loop order, and Finish is called on an rvalue, so each encoder
  // is spent once its bytes are taken.
  engine::ListEncoder links;
  engine::ListEncoder greetings;
  for (int i = 0; i < kChecksOfEachKind; ++i) {
    records::HttpCheckFields http;
    http.url = records::ByteString::FromText(link);
    links.Append(engine::HttpCheck(http));
    auto ftp = records::NewGreetingCheckFields(records::ListType::kFtp);
    ftp.host = records::ByteString::FromText("127.0.0.1");
    ftp.port = silentPort;
    // 300 s is far beyond any wait of the stop, so an FTP check still waiting for a greeting ends
    // only because the stop cuts it short.
    ftp.timeout = 300;
    greetings.Append(engine::GreetingCheck(records::ListType::kFtp, ftp));
  }
  const std::string data = root.DataFolder();
  persist::WriteFileAtomic(data + std::string(records::ListFileName(records::ListType::kHttp)),
                           std::move(links).Finish());
  persist::WriteFileAtomic(data + std::string(records::ListFileName(records::ListType::kFtp)),
                           std::move(greetings).Finish());
}

// Only the stop is timed. Setup, starting the runs and the settle wait all run under paused
// timing, and both servers outlive every iteration.
void BM_StopWithSlowProbesUnderWay(benchmark::State& state) {
  testing::HttpTestServer dripping;
  dripping.SetHandler([](const testing::ReceivedRequest&) { return testing::ScriptedResponse::Dripping(5s); });
  testing::SilentListener silent;
  for (auto _ : state) {
    state.PauseTiming();
    testing::TempMachineRoot root;
    WriteLists(root, dripping.Url("/"), silent.port());
    testing::VelmoraUnderTest velmora(root);
    testing::ConsoleClient console;
    // The count is taken first because the dripping server serves all iterations. For example, a
    // third iteration starting at 32 waits for 32 + 16 = 48 requests.
    const size_t before = dripping.RequestCount();
    // Only the 16 link checks have a witness for having started: the wait on the web server. The
    // FTP checks get the one-second sleep below.
    if (!velmora.Start() || !console.Connect(velmora.Port()) || !console.Login(velmora.Password()) ||
        !console.Send(wire::MSG_HTTP_RUN, wire::U32Data(records::kNoId)) ||
        !console.Send(wire::MSG_FTP_RUN, wire::U32Data(records::kNoId)) ||
        !dripping.WaitForRequests(before + kChecksOfEachKind, 30s)) {
      state.SkipWithError("the checks did not start");
      // Returning ends the whole benchmark with the timer paused, and this iteration's program and
      // root are destroyed as the scope ends.
      return;
    }
    std::this_thread::sleep_for(1s);  // every probe is waiting
    state.ResumeTiming();
    // This call is the only timed work of the iteration, and its result is checked against 0 just
    // below.
    const int code = velmora.Stop(60s);
    state.PauseTiming();
    if (code != 0) state.SkipWithError("velmora did not stop cleanly");
    state.ResumeTiming();
  }
}
// Each iteration starts a program and sets 32 slow checks going. Real time is used because the
// stop happens in another process.
BENCHMARK(BM_StopWithSlowProbesUnderWay)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_StopWithNames(benchmark::State& state) {
  // The number of dynamic-DNS accounts written, 10 or 10000 as registered below.
  const int names = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    testing::TempMachineRoot root;
    // The plug-ins are installed before the account list is written and the program starts.
    testing::InstallTestPlugins();
    engine::ServiceSettings settings;
    settings.Load();
    settings.Save();  // makes the data folders
    engine::ListEncoder accounts;
    for (int i = 0; i < names; ++i) {
      // Each name is made unique by its index, from host0 up to host9999 when the argument is
      // 10000.
      accounts.Append(engine::DdnsAccount(engine::Account(1, 1, "host" + std::to_string(i) + ".example.invalid",
                                                          testing::UpdateSettings(2, "good"))));
    }
    persist::WriteFileAtomic(root.DataFolder() + std::string(records::ListFileName(records::ListType::kDdns)),
                             std::move(accounts).Finish());
    testing::VelmoraUnderTest velmora(root);
    {
      testing::ConsoleClient console;
      if (!velmora.Start() || !console.Connect(velmora.Port()) || !console.Login(velmora.Password())) {
        state.SkipWithError("velmora did not start");
        return;
      }
    }
    std::this_thread::sleep_for(2s);  // the start and the login have settled
    state.ResumeTiming();
    const int code = velmora.Stop(60s);
    state.PauseTiming();
    if (code != 0) state.SkipWithError("velmora did not stop cleanly");
    state.ResumeTiming();
  }
}
// Five iterations for each argument, each with a fresh root and program.
BENCHMARK(BM_StopWithNames)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
