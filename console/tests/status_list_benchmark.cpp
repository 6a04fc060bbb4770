// The DDNS Accounts page under load, as an administrator's console meets it:
// - 10 000 accounts from a real velmora service: the time from the login request to the last row
//   shown on screen, the CPU time the console's thread spent meanwhile, and the console's resident
//   memory after it;
// - a status flood from a scripted service: 10 000 accounts, then 100 000 (and 1 000 000) status
//   messages sent as fast as the console reads them: the time until the console has handled the
//   last one, the CPU time the console's thread spent meanwhile, and the highest resident memory;
// - ten accounts from a scripted service whose names fill a frame each (16 MiB, as only a damaged
//   or hostile service sends them): the time until the list holds them, and the console's
//   resident memory before them, then and ten seconds later.
// The answers go through the console's connection, the sheet's routing and the real page.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

#include "console/ddns/ddns_accounts_page.h"
#include "console/sheet/console_sheet.h"
#include "console/tests/event_pump.h"
#include "platform/machine/machine_root.h"
#include "platform/persist/atomic_file.h"
#include "platform/persist/le_writer.h"
#include "protocol/records/ddns_account_fields.h"
#include "protocol/records/list_type.h"
#include "protocol/wire/link_frame.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "testsupport/console/scripted_service.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/temp_root.h"

namespace velmora::tessaly {
namespace {

constexpr int kAccounts = 10000;

records::DdnsAccountFields Account(int i) {
  records::DdnsAccountFields fields;
  fields.pluginId = 1;
  fields.methodId = 1;
  fields.id = static_cast<uint32_t>(i);
  fields.status = static_cast<uint32_t>(1 + i % 4);
  fields.settings = records::ByteString::FromBytes(std::vector<uint8_t>(200, 0x5A));
  fields.name = records::ByteString::FromText("host" + std::to_string(i) + ".dyn.example.net");
  fields.accountType = records::ByteString::FromText("DynDns Custom");
  return fields;
}

bool WriteAccounts(const velmora::testing::TempMachineRoot& root) {
  persist::LeWriter file;
  file.WriteU32(kAccounts);
  for (int i = 0; i < kAccounts; ++i) records::WriteFields(file, Account(i));
  const std::string folder = root.DataFolder();
  if (!machine::EnsureFolder(folder, 0700)) return false;
  return persist::WriteFileAtomic(folder + std::string(records::ListFileName(records::ListType::kDdns)), file.Take());
}

// Runs the event loop, idle while nothing is to be done, until `done` holds or `timeout` passes.
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (done()) loop.quit();
  });
  check.start(1);
  QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

// The CPU time of the calling thread (the console's one thread) in milliseconds.
double ThreadCpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A sheet with the real DDNS Accounts page, shown, connected to `port`.
struct AccountsConsole {
  ConsoleSheet sheet;
  DdnsAccountsPage* page = nullptr;
  QAbstractItemView* list = nullptr;

  bool Connect(uint16_t port) {
    page = new DdnsAccountsPage(sheet);
    sheet.AddPage(page, "DDNS Accounts");
    sheet.resize(640, 480);
    sheet.show();
    list = page->findChild<QAbstractItemView*>("1008");
    bool connected = false;
    QObject::connect(&sheet, &ConsoleSheet::ConnectFinished, [&](bool ok) { connected = ok; });
    sheet.ConnectService(port, "127.0.0.1");
    return list && testing::PumpUntil([&] { return connected; });
  }
  // The scripted service takes any password; the real one takes its installation's.
  void Login(const std::string& password = "bench") {
    sheet.SendRecord(wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_LOGIN, wire::TextData(password)));
  }
  int Rows() const { return list->model()->rowCount(); }
};

void BM_AccountsPageFromService(benchmark::State& state) {
  velmora::testing::TempMachineRoot root;
  velmora::testing::VelmoraUnderTest service(root);
  if (!WriteAccounts(root) || !service.Start()) {
    state.SkipWithError("the service did not start with the accounts");
    return;
  }

  for (auto _ : state) {
    AccountsConsole console;
    if (!console.Connect(service.Port())) {
      state.SkipWithError("cannot connect");
      return;
    }
    // The requests after login fetch the accounts, as at every start of the console.
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuMs();
    console.Login(service.Password());
    if (!RunUntil([&] { return console.Rows() == kAccounts; }, std::chrono::seconds(120))) {
      state.SkipWithError("the list did not fill");
      return;
    }
    // The last row shown on screen.
    console.list->scrollToBottom();
    console.list->viewport()->repaint();
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    state.SetIterationTime(elapsed.count());
    state.counters["console_cpu_ms"] = ThreadCpuMs() - cpuStart;
    state.counters["rss_MiB"] = ResidentMiB();
    console.sheet.DisconnectService();
  }
  state.SetItemsProcessed(state.iterations() * kAccounts);
}

BENCHMARK(BM_AccountsPageFromService)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A mode answer: sent last, it marks the end of what came before.
wire::ProtocolMessage EndMarker(uint64_t) {
  return wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_HA_MODE, wire::U32Data(1));
}

// The accounts, then a flood of `flood` status messages, and a mode answer that marks its end.
void ServeAccountsAndFlood(const wire::ProtocolMessage& request, velmora::testing::ServiceReplies& replies,
                           uint64_t flood) {
  if (request.Code() != wire::MSG_DDNS_LIST) return;
  replies.Stream(kAccounts, [](uint64_t i) {
    persist::LeWriter data;
    records::WriteFields(data, Account(static_cast<int>(i)));
    return wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_DDNS_ADD, data.Take());
  });
  replies.Stream(flood, [](uint64_t i) {
    persist::LeWriter data;
    data.WriteU32(static_cast<uint32_t>(i % kAccounts));
    data.WriteU32(static_cast<uint32_t>(1 + i % 4));
    return wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_DDNS_STATUS, data.Take());
  });
  replies.Stream(1, EndMarker);
}

void BM_StatusFlood(benchmark::State& state) {
  for (auto _ : state) {
    const auto flood = static_cast<uint64_t>(state.range(0));
    velmora::testing::ScriptedConsoleService service(
        [flood](const wire::ProtocolMessage& request, velmora::testing::ServiceReplies& replies) {
          ServeAccountsAndFlood(request, replies, flood);
        });
    AccountsConsole console;
    if (!console.Connect(service.Port())) {
      state.SkipWithError("cannot connect");
      return;
    }
    const double before = ResidentMiB();
    double peak = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, ResidentMiB()); });
    sampler.start(20);
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuMs();
    console.Login();
    const bool done = RunUntil([&] { return console.page->HaMode() == 1; }, std::chrono::seconds(300));
    const double cpu = ThreadCpuMs() - cpuStart;
    sampler.stop();
    if (!done) {
      state.SkipWithError("the flood was not handled");
      return;
    }
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    state.SetIterationTime(elapsed.count());
    state.counters["rss_before_MiB"] = before;
    state.counters["rss_peak_MiB"] = std::max(peak, ResidentMiB());
    state.counters["console_cpu_ms"] = cpu;
    console.sheet.DisconnectService();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// 100 000 status messages, and ten times as many to show whether what the console holds grows
// with the flood.
BENCHMARK(BM_StatusFlood)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

constexpr int kOversizedAccounts = 10;

// Accounts whose names fill a frame each, and the mode answer after them.
void ServeOversizedAccounts(const wire::ProtocolMessage& request, velmora::testing::ServiceReplies& replies) {
  if (request.Code() != wire::MSG_DDNS_LIST) return;
  replies.Stream(kOversizedAccounts, [](uint64_t i) {
    records::DdnsAccountFields fields = Account(static_cast<int>(i));
    fields.name = records::ByteString::FromText(std::string(wire::kMaxFramePayload - 4096, 'n'));
    persist::LeWriter data;
    records::WriteFields(data, fields);
    return wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_DDNS_ADD, data.Take());
  });
  replies.Stream(1, EndMarker);
}

void BM_OversizedRows(benchmark::State& state) {
  for (auto _ : state) {
    velmora::testing::ScriptedConsoleService service(ServeOversizedAccounts);
    AccountsConsole console;
    if (!console.Connect(service.Port())) {
      state.SkipWithError("cannot connect");
      return;
    }
    const double before = ResidentMiB();
    const auto start = std::chrono::steady_clock::now();
    console.Login();
    if (!RunUntil([&] { return console.Rows() == kOversizedAccounts; }, std::chrono::seconds(600))) {
      state.SkipWithError("the accounts were not listed");
      return;
    }
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    const double listed = ResidentMiB();
    RunUntil([] { return false; }, std::chrono::seconds(10));
    state.SetIterationTime(elapsed.count());
    state.counters["rss_before_MiB"] = before;
    state.counters["rss_listed_MiB"] = listed;
    state.counters["rss_10s_later_MiB"] = ResidentMiB();
    console.sheet.DisconnectService();
  }
}

BENCHMARK(BM_OversizedRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
}  // namespace velmora::tessaly
