// Filling a status list with 10 000 accounts as a real velmora service answers the requests after
// login: the time from the login request to the last row shown, and the console's resident memory after it.
// The rows go through the console's connection, the sheet's routing and the status list
// operations, as the accounts page shows them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QTreeWidget>
#include <cstdio>
#include <fstream>
#include <memory>

#include "console/sheet/console_sheet.h"
#include "console/status/status_list.h"
#include "console/tests/event_pump.h"
#include "platform/machine/machine_root.h"
#include "platform/persist/atomic_file.h"
#include "service/engine/records/ddns_account.h"
#include "protocol/records/list_type.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/temp_root.h"

namespace velmora::tessaly {
namespace {

constexpr int kAccounts = 10000;
constexpr const char* kPassword = "bench";

// The accounts list as a page shows it: one row per added account, its status in words and
// colour.
class AccountRows final : public PageReceiver {
 public:
  explicit AccountRows(QTreeWidget& list) : list_(list) {}
  void OnAnswer(PageMessage message, const link::ProtocolMessage& answer) override {
    if (message != PageMessage::kEntryAdded) return;
    persist::LeReader reader = link::DataReader(answer);
    records::DdnsAccountFields fields;
    records::ReadFields(reader, fields);
    auto* row = new QTreeWidgetItem(&list_, QStringList{QString::fromStdString(fields.name.CopyText().value_or("")),
                                                        QString::fromStdString(fields.accountType.CopyText().value_or("")),
                                                        QString()});
    ShowStatus(*row, 2, fields.status, StatusOwner::kAccount);
    ColourRow(*row, StatusColour(fields.status));
  }
  void OnServiceDisconnected() override { list_.clear(); }

 private:
  QTreeWidget& list_;
};

bool WriteAccounts(const velmora::testing::TempMachineRoot& root) {
  persist::LeWriter file;
  file.WriteU32(kAccounts);
  for (int i = 0; i < kAccounts; ++i) {
    records::DdnsAccountFields fields;
    fields.pluginId = 1;
    fields.methodId = 1;
    fields.status = static_cast<uint32_t>(1 + i % 4);
    fields.settings = records::ByteString::FromBytes(std::vector<uint8_t>(200, 0x5A));
    fields.name = records::ByteString::FromText("host" + std::to_string(i) + ".dyn.example.net");
    fields.accountType = records::ByteString::FromText("DynDns Custom");
    records::WriteFields(file, fields);
  }
  const std::string folder = root.DataFolder();
  if (!machine::EnsureFolder(folder, 0700)) return false;
  return persist::WriteFileAtomic(folder + std::string(records::ListFileName(records::ListType::kDdns)), file.Take());
}

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_StatusListFromService(benchmark::State& state) {
  velmora::testing::TempMachineRoot root;
  velmora::testing::VelmoraUnderTest service(root);
  if (!WriteAccounts(root) || !service.Start(kPassword)) {
    state.SkipWithError("the service did not start with the accounts");
    return;
  }

  for (auto _ : state) {
    ConsoleSheet sheet;
    auto* list = new QTreeWidget;
    CreateColumns(*list, ColumnSet::kDdnsAccounts, 500);
    list->resize(500, 400);
    sheet.AddPage(list, "DDNS Accounts");
    AccountRows rows(*list);
    sheet.RegisterPage(kDdnsAccountsPage, &rows);
    sheet.show();
    bool connected = false;
    QObject::connect(&sheet, &ConsoleSheet::ConnectFinished, [&](bool ok) { connected = ok; });
    sheet.ConnectService(service.Port(), "127.0.0.1");
    if (!testing::PumpUntil([&] { return connected; })) {
      state.SkipWithError("cannot connect");
      return;
    }
    // The requests after login fetch the accounts, as at every start of the console.
    const auto start = std::chrono::steady_clock::now();
    sheet.SendRecord(link::ProtocolMessage(link::MSG_KIND_DATA, link::MSG_LOGIN, link::TextData(kPassword)));
    if (!testing::PumpUntil([&] { return list->topLevelItemCount() == kAccounts; }, std::chrono::seconds(120))) {
      state.SkipWithError("the list did not fill");
      return;
    }
    // The last row shown on screen.
    list->scrollToItem(list->topLevelItem(kAccounts - 1));
    list->viewport()->repaint();
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    state.SetIterationTime(elapsed.count());
    state.counters["rss_MiB"] = ResidentMiB();
    sheet.DisconnectService();
  }
  state.SetItemsProcessed(state.iterations() * kAccounts);
}

BENCHMARK(BM_StatusListFromService)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace velmora::tessaly

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
