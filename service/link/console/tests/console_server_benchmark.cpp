// A console session delivering a long answer (one message per item, as a list is fetched) over
// loopback: frames and bytes per second from the request to the last message read.
#include <benchmark/benchmark.h>

#include "platform/persist/atomic_file.h"
#include "platform/registry/registry.h"
#include "service/engine/core/tests/engine_fixture.h"
#include "service/link/console/console_server.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "testsupport/child_process.h"
#include "testsupport/console/console_client.h"

namespace velmora::link {
namespace {

using namespace std::chrono_literals;

constexpr uint16_t kFetch = 5;
constexpr size_t kRecordSize = 320;  // about the size of an account record with its settings

void BM_SessionLongAnswer(benchmark::State& state) {
  engine::EngineFixture f;
  const uint16_t port = testing::FreeTcpPort();
  registry::Key key;
  registry::Key::Create(registry::HiveId::LocalMachine, engine::kServiceRegistryKey, key);
  key.SetString("ServerPort", std::to_string(port));
  f.settings.Load();

  const std::vector<uint8_t> record(kRecordSize, 0x42);
  ConsoleServer server(f.engine, [&record](ConsoleConnection& c, const ProtocolMessage& m) {
    c.SetLoggedIn(true);
    const uint32_t count = ReadU32Data(m).value_or(0);
    for (uint32_t i = 0; i < count; ++i) c.Reply(ProtocolMessage(MSG_KIND_DATA, 2, record));
  });
  server.Start();
  testing::WaitFor([&] { return f.log.ReadAll().value_or("").find("succeesfuly") != std::string::npos; }, 5s);
  testing::ConsoleClient client;
  if (!client.Connect(port)) {
    state.SkipWithError("cannot connect");
    return;
  }
  const auto items = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    client.Send(kFetch, U32Data(items));
    for (uint32_t i = 0; i < items; ++i) {
      if (!client.Receive()) {
        state.SkipWithError("answer lost");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * items);
  state.SetBytesProcessed(state.iterations() * items *
                          static_cast<int64_t>(kFrameHeaderSize + kMessageHeaderSize + kRecordSize));
  client.Close();
  server.Stop();
}
BENCHMARK(BM_SessionLongAnswer)->Arg(100)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The console's fetch of the account list through the service's own dispatcher: a logged-in
// session asks MSG_DDNS_LIST of an engine holding `items` accounts and reads every record.
void BM_FetchAccountList(benchmark::State& state) {
  engine::EngineFixture f;
  const uint16_t port = testing::FreeTcpPort();
  registry::Key key;
  registry::Key::Create(registry::HiveId::LocalMachine, engine::kServiceRegistryKey, key);
  key.SetString("ServerPort", std::to_string(port));
  f.settings.Load();
  f.settings.SetConsolePassword("pw");

  const auto items = static_cast<uint32_t>(state.range(0));
  const std::vector<uint8_t> settings(200, 0x5A);  // a provider's settings record
  persist::LeWriter file;
  file.WriteU32(items);
  for (uint32_t i = 0; i < items; ++i) {
    records::DdnsAccount(engine::Account(1, 1, "host" + std::to_string(i) + ".dyn.example.net", settings))
        .Write(file);
  }
  persist::WriteFileAtomic(f.settings.GetDataFolder() + "ddns.dat", file.Take());
  f.engine.LoadList(records::ListType::kDdns);

  ConsoleServer server(f.engine);
  server.Start();
  testing::WaitFor([&] { return f.log.ReadAll().value_or("").find("succeesfuly") != std::string::npos; }, 5s);
  testing::ConsoleClient client;
  if (!client.Connect(port) || !client.Login("pw")) {
    state.SkipWithError("cannot log in");
    return;
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    client.Send(MSG_DDNS_LIST);
    for (uint32_t i = 0; i < items; ++i) {
      const auto record = client.Receive();
      if (!record) {
        state.SkipWithError("answer lost");
        return;
      }
      bytes += static_cast<int64_t>(kFrameHeaderSize + kMessageHeaderSize + record->Data().size());
    }
  }
  state.SetItemsProcessed(state.iterations() * items);
  state.SetBytesProcessed(bytes);
  client.Close();
  server.Stop();
}
BENCHMARK(BM_FetchAccountList)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::link

BENCHMARK_MAIN();
