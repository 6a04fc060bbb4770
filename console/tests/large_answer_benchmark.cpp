// What the console keeps of large answers: a console (the sheet with the Configuration and DDNS
// Accounts pages, logged in) asks a scripted service for its log ten times; each answer is a log
// text of the largest frame's size (16 MiB), shown as the Configuration page shows a log (written
// to a file and opened), and is followed, as in a console at work, by 500 new accounts for the
// DDNS Accounts page: small objects that stay, made right after the large answer was freed.
// Reports the console's resident memory before the first answer and after the last, its highest
// since it started, and the time the ten answers took.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <string>

#include "console/configuration/configuration_page.h"
#include "console/ddns/ddns_accounts_page.h"
#include "console/sheet/console_sheet.h"
#include "console/tests/event_pump.h"
#include "console/tests/url_recorder.h"
#include "platform/persist/le_writer.h"
#include "protocol/records/ddns_account_fields.h"
#include "protocol/wire/link_frame.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "testsupport/console/scripted_service.h"
#include "testsupport/process_status.h"
#include "testsupport/temp_root.h"

namespace velmora::tessaly {
namespace {

constexpr int kAnswers = 10;
constexpr uint32_t kAccountsPerAnswer = 500;
constexpr double kKbPerMiB = 1024.0;

double ResidentMiB() { return static_cast<double>(velmora::testing::ResidentKb(::getpid())) / kKbPerMiB; }
double HighestResidentMiB() {
  return static_cast<double>(velmora::testing::ProcStatusValue(::getpid(), "VmHWM")) / kKbPerMiB;
}

// A log text that fills the largest frame, in lines as the service writes them.
std::vector<uint8_t> LargestLogText() {
  const std::string line = "01/02/24\t10:00:00\tConsole connections from 127.0.0.1 closed before the login\n";
  const size_t size = wire::kMaxFramePayload - wire::kMessageHeaderSize;
  std::vector<uint8_t> text;
  text.reserve(size);
  while (text.size() + line.size() <= size) text.insert(text.end(), line.begin(), line.end());
  text.resize(size, '.');
  return text;
}

wire::ProtocolMessage NewAccount(uint32_t id) {
  records::DdnsAccountFields fields;
  fields.pluginId = 1;
  fields.methodId = 1;
  fields.id = id;
  fields.status = 2;
  fields.name = records::ByteString::FromText("host" + std::to_string(id) + ".dyn.example.net");
  fields.accountType = records::ByteString::FromText("DynDns Custom");
  persist::LeWriter data;
  records::WriteFields(data, fields);
  return wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_DDNS_ADD, data.Take());
}

void BM_TenLargestLogTexts(benchmark::State& state) {
  const std::vector<uint8_t> logText = LargestLogText();
  velmora::testing::TempMachineRoot root;
  qputenv("TMPDIR", QByteArray::fromStdString(root.path()));
  for (auto _ : state) {
    uint32_t accounts = 0;
    velmora::testing::ScriptedConsoleService service(
        [&](const wire::ProtocolMessage& request, velmora::testing::ServiceReplies& replies) {
          if (request.Code() != wire::MSG_GET_LOG) return;
          replies.Send(wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_LOG_TEXT, logText));
          const uint32_t first = accounts;
          accounts += kAccountsPerAnswer;
          replies.Stream(kAccountsPerAnswer,
                         [first](uint64_t i) { return NewAccount(first + static_cast<uint32_t>(i)); });
        });
    testing::UrlRecorder opened;
    ConsoleSheet sheet;
    sheet.AddPage(new ConfigurationPage(sheet), "Configuration");
    auto* accountsPage = new DdnsAccountsPage(sheet);
    sheet.AddPage(accountsPage, "DDNS Accounts");
    const QAbstractItemModel* rows = accountsPage->findChild<QAbstractItemView*>("1008")->model();
    sheet.show();
    bool connected = false;
    QObject::connect(&sheet, &ConsoleSheet::ConnectFinished, [&](bool ok) { connected = ok; });
    sheet.ConnectService(service.Port(), "127.0.0.1");
    if (!testing::PumpUntil([&] { return connected; })) {
      state.SkipWithError("cannot connect");
      return;
    }
    sheet.SendRecord(wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_LOGIN, wire::TextData("bench")));
    // Logged in: the requests that follow a login have reached the service.
    if (!testing::PumpUntil([&] { return service.Requests().size() > PostLoginCodes().size(); })) {
      state.SkipWithError("the console did not log in");
      return;
    }
    const double before = ResidentMiB();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= kAnswers; ++i) {
      sheet.SendRecord(wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_GET_LOG));
      if (!testing::PumpUntil(
              [&] {
                return opened.Urls().size() == static_cast<size_t>(i) &&
                       rows->rowCount() == static_cast<int>(i * kAccountsPerAnswer);
              },
              std::chrono::seconds(60))) {
        state.SkipWithError("a log text or its accounts were not shown");
        return;
      }
    }
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    state.SetIterationTime(elapsed.count());
    state.counters["rss_before_MiB"] = before;
    state.counters["rss_after_MiB"] = ResidentMiB();
    state.counters["rss_highest_MiB"] = HighestResidentMiB();
    sheet.DisconnectService();
  }
  state.SetItemsProcessed(state.iterations() * kAnswers);
}

BENCHMARK(BM_TenLargestLogTexts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace velmora::tessaly
