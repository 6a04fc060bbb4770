// The console server over loopback: a session delivering a long answer (one message per item, as
// a list is fetched), status notifications fanned out to several consoles, and the memory of a
// real velmora while stalled consoles are sent large notifications.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/persist/atomic_file.h"
#include "platform/registry/registry.h"
#include "service/monitor/pair/tests/pair_fixture.h"
#include "plugins/common/plugin_ids.h"
#include "service/link/console/console_server.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "testsupport/child_process.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/process_status.h"

namespace velmora::link {
namespace {

using namespace std::chrono_literals;

constexpr uint16_t kFetch = 5;
constexpr size_t kRecordSize = 320;  // about the size of an account record with its settings

// Points the engine's settings at a free loopback port for its console server; the port.
uint16_t ListenOnAFreePort(pair::PairFixture& f) {
  const uint16_t port = testing::FreeTcpPort();
  registry::Key key;
  registry::Key::Create(registry::HiveId::LocalMachine, engine::kServiceRegistryKey, key);
  key.SetString("ServerPort", std::to_string(port));
  f.settings.Load();
  return port;
}

void BM_SessionLongAnswer(benchmark::State& state) {
  pair::PairFixture f;
  const uint16_t port = ListenOnAFreePort(f);

  const std::vector<uint8_t> record(kRecordSize, 0x42);
  ConsoleServer server(f.engine, f.pair, [&record](ConsoleConnection& c, const wire::ProtocolMessage& m) {
    if (m.Code() == wire::MSG_LOGIN) {
      c.SetLoggedIn(true);
      c.Reply(wire::ProtocolMessage(wire::MSG_KIND_ANSWER, wire::MSG_LOGIN_OK));
      return;
    }
    const uint32_t count = wire::ReadU32Data(m).value_or(0);
    for (uint32_t i = 0; i < count; ++i) c.Reply(wire::ProtocolMessage(wire::MSG_KIND_DATA, 2, record));
  });
  server.Start();
  testing::WaitFor([&] { return f.log.ReadAll().value_or("").find("succeesfuly") != std::string::npos; }, 5s);
  testing::ConsoleClient client;
  if (!client.Connect(port) || !client.Login("pw")) {
    state.SkipWithError("cannot log in");
    return;
  }
  const auto items = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    client.Send(kFetch, wire::U32Data(items));
    for (uint32_t i = 0; i < items; ++i) {
      if (!client.Receive()) {
        state.SkipWithError("answer lost");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * items);
  state.SetBytesProcessed(state.iterations() * items *
                          static_cast<int64_t>(wire::kFrameHeaderSize + wire::kMessageHeaderSize + kRecordSize));
  client.Close();
  server.Stop();
}
BENCHMARK(BM_SessionLongAnswer)->Arg(100)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The console's fetch of the account list through the service's own dispatcher: a logged-in
// session asks wire::MSG_DDNS_LIST of an engine holding `items` accounts and reads every record.
void BM_FetchAccountList(benchmark::State& state) {
  pair::PairFixture f;
  const uint16_t port = ListenOnAFreePort(f);
  f.settings.SetConsolePassword("pw");

  const auto items = static_cast<uint32_t>(state.range(0));
  const std::vector<uint8_t> settings(200, 0x5A);  // a provider's settings record
  persist::LeWriter file;
  file.WriteU32(items);
  for (uint32_t i = 0; i < items; ++i) {
    engine::DdnsAccount(engine::Account(1, 1, "host" + std::to_string(i) + ".dyn.example.net", settings))
        .Write(file);
  }
  persist::WriteFileAtomic(f.settings.GetDataFolder() + "ddns.dat", file.Take());
  f.engine.LoadList(records::ListType::kDdns);

  ConsoleServer server(f.engine, f.pair);
  server.Start();
  testing::WaitFor([&] { return f.log.ReadAll().value_or("").find("succeesfuly") != std::string::npos; }, 5s);
  testing::ConsoleClient client;
  if (!client.Connect(port) || !client.Login("pw")) {
    state.SkipWithError("cannot log in");
    return;
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    client.Send(wire::MSG_DDNS_LIST);
    for (uint32_t i = 0; i < items; ++i) {
      const auto record = client.Receive();
      if (!record) {
        state.SkipWithError("answer lost");
        return;
      }
      bytes += static_cast<int64_t>(wire::kFrameHeaderSize + wire::kMessageHeaderSize + record->Data().size());
    }
  }
  state.SetItemsProcessed(state.iterations() * items);
  state.SetBytesProcessed(bytes);
  client.Close();
  server.Stop();
}
BENCHMARK(BM_FetchAccountList)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// A console that logs in and then reads everything it is sent on a thread of its own, counting
// the messages.
class CountingConsole {
 public:
  bool Start(uint16_t port) {
    if (!client_.Connect(port) || !client_.Login("pw")) return false;
    reader_ = std::thread([this] {
      while (!stop_) {
        if (client_.Receive(100ms)) {
          ++received_;
        } else if (client_.IsClosed()) {
          return;
        }
      }
    });
    return true;
  }
  ~CountingConsole() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
  }
  uint64_t Received() const { return received_.load(); }

 private:
  testing::ConsoleClient client_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> received_{0};
};

constexpr int kStatusesPerRound = 1000;

// Whether every console has read `count` messages, looked at every 50 us for up to 30 s (a
// coarser wait would be most of what is measured).
bool AllReceived(const std::vector<std::unique_ptr<CountingConsole>>& consoles, uint64_t count) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::all_of(consoles.begin(), consoles.end(), [count](const auto& c) { return c->Received() >= count; })) {
      return true;
    }
    std::this_thread::sleep_for(50us);
  }
  return false;
}

// What an update round does for every account: one wire::MSG_DDNS_STATUS to every logged-in console.
// Each iteration sends 1 000 statuses and waits until every console has read them all; the
// "send_ns_per_status" counter is the sender's own time (the update worker's share).
void BM_StatusFanOut(benchmark::State& state) {
  pair::PairFixture f;
  const uint16_t port = ListenOnAFreePort(f);
  ConsoleServer server(f.engine, f.pair, [](ConsoleConnection& c, const wire::ProtocolMessage&) {
    c.SetLoggedIn(true);
    c.Reply(wire::ProtocolMessage(wire::MSG_KIND_ANSWER, wire::MSG_LOGIN_OK));
  });
  server.Start();
  testing::WaitFor([&] { return f.log.ReadAll().value_or("").find("succeesfuly") != std::string::npos; }, 5s);
  std::vector<std::unique_ptr<CountingConsole>> consoles;
  for (int64_t i = 0; i < state.range(0); ++i) {
    consoles.push_back(std::make_unique<CountingConsole>());
    if (!consoles.back()->Start(port)) {
      state.SkipWithError("cannot log in");
      return;
    }
  }
  uint64_t expected = 0;
  double sendSeconds = 0;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < kStatusesPerRound; ++i) {
      std::vector<uint8_t> data = wire::U32Data(i);
      const auto status = wire::U32Data(plugins::kStatusOk);
      data.insert(data.end(), status.begin(), status.end());
      server.SendToAll(wire::MSG_KIND_DATA, wire::MSG_DDNS_STATUS, std::move(data));
    }
    sendSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    expected += kStatusesPerRound;
    const bool delivered = AllReceived(consoles, expected);
    if (!delivered) {
      state.SkipWithError("statuses lost");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kStatusesPerRound);
  state.counters["send_ns_per_status"] =
      sendSeconds * 1e9 / static_cast<double>(state.iterations() * kStatusesPerRound);
  consoles.clear();
  server.Stop();
}
BENCHMARK(BM_StatusFanOut)->Arg(1)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

constexpr int kStalledConsoles = 60;
constexpr size_t kLargeBroadcast = 7900 * 1024;  // 7.9 MiB
constexpr int kLargeBroadcasts = 3;

double Mib(long kb) { return static_cast<double>(kb) / 1024.0; }

// A real velmora with 60 logged-in consoles that never read while another console asks three
// times for a 7.9 MiB notification that goes to every console (a target state with a long
// name): the service's resident memory idle, at its peak, with the stalled consoles still
// connected, and after they have gone.
void BM_ServiceMemoryWithStalledConsoles(benchmark::State& state) {
  for (auto _ : state) {
    testing::TempMachineRoot root;
    testing::VelmoraUnderTest velmora{root};
    if (!velmora.Start()) {
      state.SkipWithError("velmora did not start");
      return;
    }
    const long idle = testing::ResidentKb(velmora.Pid());
    std::vector<std::unique_ptr<testing::ConsoleClient>> stalled;
    for (int i = 0; i < kStalledConsoles; ++i) {
      stalled.push_back(std::make_unique<testing::ConsoleClient>());
      if (!stalled.back()->Connect(velmora.Port()) || !stalled.back()->Login(velmora.Password())) {
        state.SkipWithError("a console could not log in");
        return;
      }
    }
    testing::ConsoleClient sender;
    if (!sender.Connect(velmora.Port()) || !sender.Login(velmora.Password())) {
      state.SkipWithError("the sender could not log in");
      return;
    }
    const std::vector<uint8_t> name(kLargeBroadcast, 'n');
    for (int i = 0; i < kLargeBroadcasts; ++i) {
      sender.Send(wire::MSG_GET_TARGET_STATE, name);
      if (!sender.Expect(wire::MSG_KIND_DATA, wire::MSG_TARGET_STATE, 30s)) state.SkipWithError("a broadcast was lost");
    }
    std::this_thread::sleep_for(500ms);
    const long withStalled = testing::ResidentKb(velmora.Pid());
    const long peak = testing::ProcStatusValue(velmora.Pid(), "VmHWM");
    stalled.clear();
    std::this_thread::sleep_for(1s);
    const long after = testing::ResidentKb(velmora.Pid());
    state.counters["idle_MiB"] = Mib(idle);
    state.counters["peak_MiB"] = Mib(peak);
    state.counters["stalled_MiB"] = Mib(withStalled);
    state.counters["after_MiB"] = Mib(after);
    velmora.Stop();
  }
}
BENCHMARK(BM_ServiceMemoryWithStalledConsoles)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::link

BENCHMARK_MAIN();
