// The whole console against a scripted service that does what no sound service does, or does it
// at a scale no administrator types: a flood of status messages, an interface list of 40 000
// lines, and answers nobody asked for. The console stays bounded in what it holds, keeps
// handling the window, and acts on nothing it did not ask for.
#include "testsupport/console/scripted_service.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <fstream>
#include <memory>
#include <string>

#include "console/ddns/ddns_accounts_page.h"
#include "console/ha/active_page.h"
#include "console/ha/standby_page.h"
#include "console/ipdetection/ip_detection_page.h"
#include "console/program/standard_pages.h"
#include "console/setup/console_settings_file.h"
#include "console/setup/setup_settings.h"
#include "console/sheet/console_sheet.h"
#include "console/sheet/service_connection.h"
#include "console/tests/dialog_driving.h"
#include "console/tests/event_pump.h"
#include "console/tests/list_rows.h"
#include "console/tests/url_recorder.h"
#include "platform/persist/atomic_file.h"
#include "platform/persist/le_writer.h"
#include "plugins/view_common/ip_address_edit.h"
#include "protocol/ha/ha_records.h"
#include "protocol/records/ddns_account_fields.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/temp_root.h"

namespace velmora::tessaly {
namespace {

using namespace testing;
using wire::MSG_KIND_ANSWER;
using wire::MSG_KIND_DATA;
using wire::ProtocolMessage;
using velmora::testing::ScriptedConsoleService;
using velmora::testing::ServiceReplies;

// What the console may grow by while it takes a flood or a long list: far below what holding a
// flood whole, or a quadratic fill, would take.
constexpr double kMaxGrowthMiB = 64;
// What a second list of the same length may add to what the first one took.
constexpr double kMaxRefillGrowthMiB = 16;

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The real sheet with its thirteen pages, started as the console starts: it connects to the
// scripted service from its saved settings and logs in.
class ConsoleOnScriptedService : public ::testing::Test {
 protected:
  void Open(ScriptedConsoleService::Handler handler) {
    service = std::make_unique<ScriptedConsoleService>(std::move(handler));
    ASSERT_NE(service->Port(), 0);
    qputenv("TMPDIR", QByteArray::fromStdString(root.path()));
    registry::Hive hive;
    WriteSetupSettings(hive, {{"127.0.0.1", std::to_string(service->Port())}}, 0, true, "any");
    ASSERT_TRUE(SaveConsoleSettings(root.path() + "/tessaly.reg", hive));
    sheet = std::make_unique<ConsoleSheet>();
    AddStandardPages(*sheet, root.path() + "/tessaly.reg");
    sheet->show();
    ASSERT_TRUE(PumpUntil([&] { return sheet->IsConnected() && Asked(wire::MSG_GET_IFLIST) > 0; }));
  }
  void TearDown() override { sheet.reset(); }

  // How often the service was asked for `code`.
  size_t Asked(uint16_t code) const {
    size_t count = 0;
    for (const auto& request : service->Requests()) count += request.message.Code() == code ? 1 : 0;
    return count;
  }
  template <typename T>
  T* Page(const char* name) {
    T* page = sheet->findChild<T*>(name);
    EXPECT_TRUE(page) << name;
    return page;
  }

  velmora::testing::TempMachineRoot root;
  std::unique_ptr<ScriptedConsoleService> service;
  std::unique_ptr<ConsoleSheet> sheet;
};

constexpr int kAccounts = 1000;
constexpr int kFlood = 100000;

ProtocolMessage AccountAdded(uint64_t i) {
  records::DdnsAccountFields account;
  account.id = static_cast<uint32_t>(i);
  account.pluginId = 1;
  account.methodId = 1;
  account.name = records::ByteString::FromText("host" + std::to_string(i) + ".example.net");
  account.accountType = records::ByteString::FromText("DynDns Custom");
  persist::LeWriter data;
  records::WriteFields(data, account);
  return ProtocolMessage(MSG_KIND_DATA, wire::MSG_DDNS_ADD, data.Take());
}

// The statuses cycle through 1 to 4 over the accounts; the last message names mode 1, which marks
// the end of the flood on the accounts page.
void ServeAccountsAndFlood(const ProtocolMessage& request, ServiceReplies& replies) {
  if (request.Code() == wire::MSG_EVENT_MASK)
    replies.Send(ProtocolMessage(MSG_KIND_DATA, wire::MSG_EVENT_MASK, std::vector<uint8_t>(10, 0)));
  if (request.Code() != wire::MSG_DDNS_LIST) return;
  replies.Stream(kAccounts, AccountAdded);
  replies.Stream(kFlood, [](uint64_t i) {
    persist::LeWriter data;
    data.WriteU32(static_cast<uint32_t>(i % kAccounts));
    data.WriteU32(static_cast<uint32_t>(1 + i % 4));
    return ProtocolMessage(MSG_KIND_DATA, wire::MSG_DDNS_STATUS, data.Take());
  });
  replies.Stream(1, [](uint64_t) { return ProtocolMessage(MSG_KIND_DATA, wire::MSG_HA_MODE, wire::U32Data(1)); });
}

TEST_F(ConsoleOnScriptedService, AFloodOfStatusMessagesIsTakenInBoundedBitesAndTheWindowKeepsWorking) {
  Open(ServeAccountsAndFlood);
  auto* accounts = Page<DdnsAccountsPage>("DdnsAccountsPage");
  sheet->Tabs().setCurrentWidget(accounts);
  QTreeView& list = accounts->List();
  const double before = ResidentMiB();
  double peak = before;
  ASSERT_TRUE(PumpUntil([&] { return RowCount(list) == kAccounts; }, std::chrono::seconds(60)));

  // While the flood goes on: an event of the window's own is handled, and the administrator's
  // Force Update reaches the service before the flood has been sent.
  bool turned = false;
  int32_t modeWhenTurned = 0;
  QTimer::singleShot(0, [&] {
    turned = true;
    modeWhenTurned = accounts->HaMode();
  });
  ASSERT_TRUE(PumpUntil([&] { return turned; }));
  EXPECT_EQ(modeWhenTurned, kHaModeUnknown) << "the flood was taken in one turn of the event loop";
  SelectRow(list, 0);
  accounts->findChild<QPushButton*>("1012")->click();
  ASSERT_TRUE(PumpUntil(
      [&] {
        peak = std::max(peak, ResidentMiB());
        return accounts->HaMode() == 1;
      },
      std::chrono::seconds(120)));

  uint64_t runAfter = 0;
  for (const auto& request : service->Requests()) {
    if (request.message.Code() == wire::MSG_DDNS_RUN) runAfter = request.streamedBefore;
  }
  EXPECT_GT(runAfter, 0u);
  EXPECT_LT(runAfter, static_cast<uint64_t>(kAccounts + kFlood)) << "Force Update waited for the flood";
  // Every status reached the row of its account: account k always gets 1 + k % 4.
  const QStringList words{"Unknown!", "OK!", "Error!", "Critical!"};
  for (const int row : {0, 1, 2, 3, kAccounts - 2, kAccounts - 1}) EXPECT_EQ(Cell(list, row, 2), words[row % 4]) << row;
  EXPECT_LE(sheet->Connection().PeakHeldBytes(), static_cast<size_t>(kSocketReadBuffer + 2 * kReadChunk));
  EXPECT_LT(peak - before, kMaxGrowthMiB);
  RecordProperty("rss_growth_MiB", std::to_string(peak - before));
}

constexpr int kInterfaceLines = 40000;

std::vector<uint8_t> InterfaceList() {
  std::string text;
  char line[96];
  for (int i = 0; i < kInterfaceLines; ++i) {
    std::snprintf(line, sizeof line, "[ETHERNET] Virtual Ethernet Adapter #%d\t5254%08X\n", i, i);
    text += line;
  }
  return {text.begin(), text.end()};
}

// A service whose machine has 40 000 Ethernet interfaces; it stores what it is sent, as a
// service does, and answers with it.
void ServeLongInterfaceLists(const ProtocolMessage& request, ServiceReplies& replies) {
  static const std::vector<uint8_t> interfaces = InterfaceList();
  persist::LeWriter record;
  switch (request.Code()) {
    case wire::MSG_GET_ACTIVE:
      ha::WriteActive(record, {});
      replies.Send(ProtocolMessage(MSG_KIND_DATA, wire::MSG_ACTIVE_SETTINGS, record.Take()));
      return;
    case wire::MSG_GET_STANDBY:
      ha::WriteStandby(record, {});
      replies.Send(ProtocolMessage(MSG_KIND_DATA, wire::MSG_STANDBY_SETTINGS, record.Take()));
      return;
    case wire::MSG_SET_ACTIVE:
      replies.Send(ProtocolMessage(MSG_KIND_DATA, wire::MSG_ACTIVE_SETTINGS,
                                   std::vector<uint8_t>(request.Data().begin(), request.Data().end())));
      return;
    case wire::MSG_SET_STANDBY:
      replies.Send(ProtocolMessage(MSG_KIND_DATA, wire::MSG_STANDBY_SETTINGS,
                                   std::vector<uint8_t>(request.Data().begin(), request.Data().end())));
      return;
    case wire::MSG_GET_IFLIST_ACTIVE:
      replies.Send(ProtocolMessage(MSG_KIND_DATA, wire::MSG_IFLIST_ACTIVE, interfaces));
      return;
    case wire::MSG_GET_IFLIST_STANDBY:
      replies.Send(ProtocolMessage(MSG_KIND_DATA, wire::MSG_IFLIST_STANDBY, interfaces));
      return;
    case wire::MSG_GET_IFLIST:
      replies.Send(ProtocolMessage(MSG_KIND_DATA, wire::MSG_IFLIST, interfaces));
      return;
    default:
      return;
  }
}

// The saved record of the last request of `code`.
template <typename Fields, Fields (*Read)(std::span<const uint8_t>)>
std::optional<Fields> LastSaved(const ScriptedConsoleService& service, uint16_t code) {
  std::optional<Fields> saved;
  for (const auto& request : service.Requests()) {
    if (request.message.Code() == code) saved = Read(request.message.Data());
  }
  return saved;
}

TEST_F(ConsoleOnScriptedService, FortyThousandInterfacesFillThePagesAtOnceAndNoneIsChosenForTheAdministrator) {
  Open(ServeLongInterfaceLists);
  auto* active = Page<ActivePage>("ActivePage");
  auto* standby = Page<StandbyPage>("StandbyPage");
  auto* activeInterfaces = active->findChild<QComboBox*>("1000");
  auto* standbyInterfaces = standby->findChild<QComboBox*>("1000");
  // A quadratic fill of 40 000 lines takes minutes; this waits far less.
  ASSERT_TRUE(PumpUntil(
      [&] { return activeInterfaces->count() == kInterfaceLines && standbyInterfaces->count() == kInterfaceLines; },
      std::chrono::seconds(30)));
  ASSERT_TRUE(PumpUntil([&] { return Page<IpDetectionPage>("IpDetectionPage")->InterfaceList().has_value(); }));
  EXPECT_EQ(activeInterfaces->currentIndex(), -1);
  EXPECT_EQ(standbyInterfaces->currentIndex(), -1);
  EXPECT_EQ(activeInterfaces->itemText(kInterfaceLines - 1),
            QString("[ETHERNET] Virtual Ethernet Adapter #%1").arg(kInterfaceLines - 1));
  const double firstList = ResidentMiB();
  sheet->Tabs().setCurrentWidget(active);
  EXPECT_FALSE(velmora::testing::SaveScreenshot(sheet.get(), "ActivePageLongInterfaceList").empty());

  // Fresh pages saved without a choice: the records sent name no interface.
  active->findChild<view_common::IpAddressEdit*>("1030")->setText("127.0.0.1");
  active->findChild<QPushButton*>("1001")->click();
  standby->findChild<QPushButton*>("1001")->click();
  ASSERT_TRUE(PumpUntil([&] { return Asked(wire::MSG_SET_ACTIVE) == 1 && Asked(wire::MSG_SET_STANDBY) == 1; }));
  const auto activeSaved = LastSaved<ha::ActiveFields, ha::ReadActive>(*service, wire::MSG_SET_ACTIVE);
  const auto standbySaved = LastSaved<ha::StandbyFields, ha::ReadStandby>(*service, wire::MSG_SET_STANDBY);
  ASSERT_TRUE(activeSaved && standbySaved);
  EXPECT_EQ(ha::FieldText(activeSaved->interfaceMac), "");
  EXPECT_EQ(ha::FieldText(standbySaved->interfaceMac), "");
  // The saved settings come back and the lists with them, a second time: the console holds the
  // lists it shows, not every list it was sent.
  ASSERT_TRUE(PumpUntil(
      [&] {
        return Asked(wire::MSG_GET_IFLIST_ACTIVE) == 2 && Asked(wire::MSG_GET_IFLIST_STANDBY) == 2 &&
               activeInterfaces->count() == kInterfaceLines && standbyInterfaces->count() == kInterfaceLines;
      },
      std::chrono::seconds(30)));
  Pump(std::chrono::milliseconds(100));
  EXPECT_LT(ResidentMiB() - firstList, kMaxRefillGrowthMiB);
}

// Answers nobody asked for, as a service gone wrong might send them by the thousand: log texts,
// version and password answers, logins. The console writes no file, opens no box, and does not
// log in again.
void ServeUnaskedAnswers(const ProtocolMessage& request, ServiceReplies& replies) {
  if (request.Code() != wire::MSG_GET_VERSION) return;
  const ProtocolMessage unasked[] = {
      ProtocolMessage(MSG_KIND_DATA, wire::MSG_LOG_TEXT, {'l', 'o', 'g', '\n'}),
      ProtocolMessage(MSG_KIND_ANSWER, wire::MSG_VERSION_NEWER),
      ProtocolMessage(MSG_KIND_ANSWER, wire::MSG_VERSION_CURRENT),
      ProtocolMessage(MSG_KIND_ANSWER, wire::MSG_VERSION_NOT_CONFIGURED),
      ProtocolMessage(MSG_KIND_DATA, wire::MSG_PASSWORD_CHANGED),
      ProtocolMessage(MSG_KIND_ANSWER, wire::MSG_LOGIN_OK),
      ProtocolMessage(MSG_KIND_ANSWER, wire::MSG_LOGIN_FAILED),
  };
  replies.Stream(3000 * std::size(unasked), [unasked](uint64_t i) { return unasked[i % std::size(unasked)]; });
  replies.Stream(1, [](uint64_t) { return ProtocolMessage(MSG_KIND_DATA, wire::MSG_HA_MODE, wire::U32Data(1)); });
}

TEST_F(ConsoleOnScriptedService, UnaskedLogVersionAndLoginAnswersOpenNeitherFilesNorBoxes) {
  UrlRecorder opened;
  Boxes boxes;
  Open(ServeUnaskedAnswers);
  auto* accounts = Page<DdnsAccountsPage>("DdnsAccountsPage");
  ASSERT_TRUE(PumpUntil([&] { return accounts->HaMode() == 1; }, std::chrono::seconds(60)));
  EXPECT_TRUE(opened.Urls().empty());
  EXPECT_TRUE(boxes.seen.empty());
  EXPECT_FALSE(persist::ReadTextFile(root.path() + "/VelmoraLog.txt"));
  EXPECT_TRUE(sheet->IsConnected());
  EXPECT_EQ(Asked(wire::MSG_LOGIN), 1u);
  EXPECT_EQ(Asked(wire::MSG_GET_OS_VERSION), 1u);  // one batch after the one login
}

// The service goes away: the sheet says the connection ended, every page that showed the
// service's items or settings says it is not connected, and a Save says so once.
TEST_F(ConsoleOnScriptedService, WhenTheServiceGoesAwayThePagesSayTheyAreNotConnected) {
  Open(ServeAccountsAndFlood);
  auto* accounts = Page<DdnsAccountsPage>("DdnsAccountsPage");
  ASSERT_TRUE(PumpUntil([&] { return accounts->HaMode() == 1; }, std::chrono::seconds(120)));
  service->DropConnection();
  ASSERT_TRUE(PumpUntil([&] { return !sheet->IsConnected(); }));
  EXPECT_EQ(sheet->ConnectionText(),
            QString("The connection to the service at 127.0.0.1 port %1 ended.").arg(service->Port()));
  for (const char* page : {"IpDetectionPage", "DdnsAccountsPage", "IcmpPingPage", "CheckSmtpPage", "NotificationPage",
                           "ActivePage", "StandbyPage"}) {
    auto* note = sheet->findChild<QWidget*>(page)->findChild<QLabel*>("ServiceNote");
    ASSERT_TRUE(note) << page;
    EXPECT_FALSE(note->isHidden()) << page;
    EXPECT_EQ(note->text(), "Not connected to the service.") << page;
  }
  EXPECT_EQ(RowCount(accounts->List()), 0);
  Boxes boxes;
  sheet->findChild<QWidget*>("ConfigurationPage")->findChild<QPushButton*>("1001")->click();
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, "Please connect to Velmora Service!");
  sheet->Tabs().setCurrentWidget(accounts);
  EXPECT_FALSE(velmora::testing::SaveScreenshot(sheet.get(), "DDNSAccountsServiceGone").empty());
}

}  // namespace
}  // namespace velmora::tessaly
