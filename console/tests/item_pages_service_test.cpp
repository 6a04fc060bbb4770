// The DDNS Accounts, check and Notification pages with their real dialogs against a real velmora
// service: an account added through the account dialog over a web-page detection method and its
// update status shown; a check of each kind added, paused, run and deleted; a notification
// method added through the real command notifier view and the event mask changed and read back
// after a reconnect. The web-page source view stands in as an account type (see
// stand-in-views.list).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>
#include <memory>

#include "console/checks/check_page.h"
#include "console/ddns/ddns_accounts_page.h"
#include "console/ipdetection/ip_detection_page.h"
#include "console/notification/notification_page.h"
#include "console/tests/console_fixture.h"
#include "console/tests/event_pump.h"
#include "console/tests/dialog_driving.h"
#include "console/tests/list_rows.h"
#include "platform/persist/le_writer.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/full_data_folder.h"
#include "testsupport/http_server/http_test_server.h"
#include "testsupport/line_server/scripted_line_server.h"
#include "testsupport/provider_server/provider_server.h"
#include "testsupport/qt/screenshot.h"

namespace velmora::tessaly {
namespace {

using namespace testing;
using view_common::BoxAnswer;
using view_common::BoxIcon;
using velmora::testing::SaveScreenshot;

constexpr const char* kRemoteView = "Remote IP Detection";

class ItemPagesService : public ::testing::Test {
 protected:
  void SetUp() override {
    shared = SharedService::Get();
    ASSERT_TRUE(shared);
    ASSERT_TRUE(WriteConsoleSettings(shared->SettingsPath(), shared->Port(), shared->Password()));
  }
  SharedService* shared = nullptr;
};

// Works the hosted web-page view: its first page chosen, OK.
void ConfigureRemoteView(QDialog& dialog, const char* screenshot = nullptr) {
  auto* pages = dialog.findChild<QListWidget*>("201");
  ASSERT_TRUE(pages) << "the web-page view's face is not hosted";
  pages->setCurrentRow(0);
  if (screenshot) {
    EXPECT_FALSE(SaveScreenshot(&dialog, screenshot).empty());
  }
  dialog.findChild<QPushButton*>("OK")->click();
}

constexpr const char* kCommandView = "Run external application";

// Works the hosted command notifier view: one binding of the first event to a command, OK.
void ConfigureCommandView(QDialog& dialog) {
  auto* events = dialog.findChild<QComboBox*>("208");
  auto* bindings = dialog.findChild<QTreeWidget*>("211");
  ASSERT_TRUE(events && bindings) << "the command notifier view's face is not hosted";
  events->setCurrentIndex(0);
  SetEdit(dialog, "201", "true");
  dialog.findChild<QPushButton*>("209")->click();
  EXPECT_EQ(bindings->topLevelItemCount(), 1);
  dialog.findChild<QPushButton*>("OK")->click();
}

TEST_F(ItemPagesService, AnAccountIsAddedThroughTheDialogAndItsUpdateStatusArrives) {
  // The web page and the provider behind the service's proxy: a loopback stand-in for both.
  velmora::testing::ProviderServer provider;
  ServeAddressPage(provider);
  Boxes boxes(BoxAnswer::kYes);
  auto sheet = OpenConsole(shared->SettingsPath());
  ASSERT_TRUE(WaitLoggedIn(*sheet));
  auto* accounts = sheet->findChild<DdnsAccountsPage*>("DdnsAccountsPage");
  auto* detection = sheet->findChild<IpDetectionPage*>("IpDetectionPage");
  ASSERT_TRUE(accounts && detection);
  ASSERT_TRUE(PumpUntil([&] { return !accounts->WaitingForList(); }));
  EXPECT_EQ(accounts->HaMode(), 0);  // a standalone service
  const QString proxy = QString::fromStdString(provider.ProxySetting());
  sheet->SendRecord(wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_SET_PROXY,
                                          wire::TextData(proxy.toStdString())));

  // A web-page detection method with an address.
  {
    records::IpDetectionMethodFields method;
    method.pluginId = 1;
    method.interval = 600;
    method.settings = records::ByteString::FromBytes(std::vector<uint8_t>{0, 0});
    method.name = records::ByteString::FromText(kRemoteView);
    persist::LeWriter writer;
    records::WriteFields(writer, method);
    sheet->SendRecord(wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_IPDET_ADD, writer.Take()));
  }
  int methodRow = -1;
  ASSERT_TRUE(PumpUntil([&] { return (methodRow = RowNamed(detection->List(), kRemoteView)) >= 0; }));
  SelectRow(detection->List(), methodRow);
  detection->CheckIp();
  ASSERT_TRUE(PumpUntil([&] { return Cell(detection->List(), methodRow, 1) == "203.0.113.77"; }, std::chrono::seconds(20)));

  sheet->Tabs().setCurrentWidget(accounts);
  QTreeView& list = accounts->List();
  {
    Dialogs dialogs([](QDialog& dialog) {
      if (dialog.objectName() == "MethodConfigDialog") return ConfigureRemoteView(dialog);
      ASSERT_EQ(dialog.windowTitle(), "Accounts");
      auto* types = dialog.findChild<QComboBox*>("1000");
      auto* methods = dialog.findChild<QComboBox*>("1018");
      auto* state = dialog.findChild<QLabel*>("1019");
      ASSERT_GE(types->findText(kRemoteView), 0);
      types->setCurrentIndex(types->findText(kRemoteView));
      EXPECT_EQ(state->text(), "[Method is not configured]");
      ASSERT_EQ(methods->count(), 1);
      EXPECT_EQ(methods->itemText(0), kRemoteView);
      EXPECT_EQ(methods->currentIndex(), -1);
      SetEdit(dialog, "1002", "home.example");
      ClickOk(dialog);
      EXPECT_TRUE(dialog.isVisible());  // no settings yet
      dialog.findChild<QPushButton*>("1001")->click();
      EXPECT_EQ(state->text(), "[Method is configured]");
      SetEdit(dialog, "1002", "");
      ClickOk(dialog);
      EXPECT_TRUE(dialog.isVisible());  // no name
      SetEdit(dialog, "1002", QString(300, 'n'));
      ClickOk(dialog);
      EXPECT_TRUE(dialog.isVisible());  // no method
      methods->setCurrentIndex(0);
      EXPECT_FALSE(SaveScreenshot(&dialog, "AccountDialog").empty());
      ClickOk(dialog);
      EXPECT_FALSE(dialog.isVisible());
    });
    accounts->findChild<QPushButton*>("1001")->click();
  }
  ASSERT_TRUE(PumpUntil([&] { return RowCount(list) == 1; }));
  const int row = 0;
  const records::DdnsAccountFields* account = accounts->RecordAt(row);
  ASSERT_TRUE(account);
  EXPECT_EQ(account->name.Length(), 256);  // 255 characters and the zero
  EXPECT_EQ(account->accountType.CopyText(), kRemoteView);
  EXPECT_EQ(account->methodId, 1u);
  EXPECT_EQ(account->updateEnabled, 1);
  EXPECT_NE(account->id, records::kNoId);
  EXPECT_EQ(Cell(list, row, 1), kRemoteView);
  // No result yet, unless the service's update worker, which runs a new account at once, already
  // reported one.
  EXPECT_TRUE(QStringList({"Unknown!", "OK!", "Error!", "Critical!"}).contains(Cell(list, row, 2)))
      << Cell(list, row, 2).toStdString();

  // Force Update: Unknown at once, then the status the service's update worker reports.
  SelectRow(list, row);
  accounts->ForceUpdate();
  EXPECT_EQ(Cell(list, row, 2), "Unknown!");
  ASSERT_TRUE(PumpUntil([&] { return Cell(list, row, 2) != "Unknown!"; }, std::chrono::seconds(20)));
  EXPECT_TRUE(QStringList({"OK!", "Error!", "Critical!"}).contains(Cell(list, row, 2))) << Cell(list, row, 2).toStdString();
  EXPECT_FALSE(SaveScreenshot(sheet.get(), "DDNSAccountsWithAccount").empty());

  // Modify with a short name: the echo renames the row.
  {
    Dialogs dialogs([](QDialog& dialog) {
      if (dialog.objectName() == "MethodConfigDialog") return ConfigureRemoteView(dialog);
      EXPECT_EQ(dialog.findChild<QLineEdit*>("1002")->text(), QString(255, 'n'));
      EXPECT_EQ(dialog.findChild<QComboBox*>("1018")->currentIndex(), 0);
      EXPECT_EQ(dialog.findChild<QLabel*>("1019")->text(), "[Method is configured]");
      SetEdit(dialog, "1002", "home.example");
      ClickOk(dialog);
    });
    accounts->findChild<QPushButton*>("1004")->click();
  }
  ASSERT_TRUE(PumpUntil([&] { return Cell(list, row, 0) == "home.example"; }));

  accounts->findChild<QPushButton*>("1009")->click();
  ASSERT_TRUE(PumpUntil([&] { return RowCount(list) == 0; }));
  SelectRow(detection->List(), RowNamed(detection->List(), kRemoteView));
  detection->Delete();
  ASSERT_TRUE(PumpUntil([&] { return RowCount(detection->List()) == 0; }));
  sheet->SendRecord(wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_SET_PROXY));
  EXPECT_EQ(boxes.seen.size(), 2u);
}

// Fills a check dialog of each kind with a loopback target: `port` is the URL's or the greeting
// service's port (ICMP checks ping 127.0.0.1).
void FillCheck(QDialog& dialog, const CheckKind& kind, bool paused, uint16_t port) {
  if (kind.form == CheckForm::kUrl) {
    SetEdit(dialog, "1002", QString("http://user:secret@127.0.0.1:%1/page").arg(port));
    dialog.findChild<QComboBox*>("1000")->setCurrentIndex(1);
    SetEdit(dialog, "1011", "user");
    SetEdit(dialog, "1016", "secret");
    SetEdit(dialog, "1010", "5");
  } else {
    SetEdit(dialog, "1002", "127.0.0.1");
    SetEdit(dialog, "1016", "2");
    if (kind.form == CheckForm::kGreeting) SetEdit(dialog, "1010", QString::number(port));
    SetEdit(dialog, "1011", "5");
  }
  dialog.findChild<QCheckBox*>("1006")->setChecked(paused);
}

// The greeting a server of a greeting check's kind opens with.
const char* GreetingOf(const CheckKind& kind) {
  switch (kind.list) {
    case records::ListType::kPop3: return "+OK ready\r\n";
    case records::ListType::kImap: return "* OK ready\r\n";
    default: return "220 ready\r\n";
  }
}

// A loopback peer that answers a check of `kind` as its kind expects, for a few probes.
struct LivePeer {
  explicit LivePeer(const CheckKind& kind) {
    if (kind.form == CheckForm::kUrl) {
      http = std::make_unique<velmora::testing::HttpTestServer>();
      http->SetHandler([](const velmora::testing::ReceivedRequest&) {
        return velmora::testing::ScriptedResponse::WithLength(200, "up");
      });
      port = http->port();
    } else if (kind.form == CheckForm::kGreeting) {
      using velmora::testing::LineStep;
      velmora::testing::LineServerOptions options;
      options.connections = 8;
      options.readLimit = std::chrono::milliseconds(3000);
      lines = std::make_unique<velmora::testing::ScriptedLineServer>(
          std::vector<LineStep>{LineStep::Send(GreetingOf(kind)), LineStep::ReadToClose()}, options);
      port = lines->port();
    }
  }
  ~LivePeer() {
    if (lines) lines->Stop();
  }
  std::unique_ptr<velmora::testing::HttpTestServer> http;
  std::unique_ptr<velmora::testing::ScriptedLineServer> lines;
  uint16_t port = 0;
};

// A service whose disk is full (its Data folder a full tmpfs of its own): a check added through
// the dialog is answered as not saved, the console says so in a box naming the check and the
// service's reason, and no row appears; the console stays connected, and once there is room
// again the same add shows its row.
TEST(ItemPagesFullDisk, ACheckTheServiceCannotSaveIsShownInABoxAndNotListed) {
  velmora::testing::TempMachineRoot root;
  velmora::testing::VelmoraUnderTest velmora{root};
  const std::string settings = StartOnASmallDataFolder(velmora, root);
  ASSERT_FALSE(settings.empty()) << velmora.Log();

  Boxes boxes(BoxAnswer::kYes);
  auto sheet = OpenConsole(settings);
  ASSERT_TRUE(WaitLoggedIn(*sheet));
  const CheckKind& kind = CheckKinds().front();
  ASSERT_EQ(kind.list, records::ListType::kIcmp);
  auto* page = sheet->findChild<CheckPage*>(kind.objectName);
  ASSERT_TRUE(page);
  ASSERT_TRUE(PumpUntil([&] { return !page->WaitingForList(); }));
  sheet->Tabs().setCurrentWidget(page);
  auto addThroughTheDialog = [&] {
    Dialogs dialogs([&](QDialog& dialog) {
      FillCheck(dialog, kind, true, 0);
      ClickOk(dialog);
    });
    page->findChild<QPushButton*>("1001")->click();
  };

  velmora::testing::FullDataFolder full(velmora.Pid(), root.DataFolder());
  ASSERT_TRUE(full.ok());
  addThroughTheDialog();
  ASSERT_TRUE(PumpUntil([&] { return !boxes.seen.empty(); }, std::chrono::seconds(10)));
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_TRUE(boxes.seen[0].text.startsWith(
      "The service could not save the new ICMP ping check, so the change was not made:\ncannot "))
      << boxes.seen[0].text.toStdString();
  EXPECT_TRUE(boxes.seen[0].text.endsWith("icmp.mon: No space left on device")) << boxes.seen[0].text.toStdString();
  EXPECT_EQ(boxes.seen[0].caption, "Change not saved");
  EXPECT_EQ(RowCount(page->List()), 0);
  EXPECT_TRUE(sheet->IsConnected());

  ASSERT_TRUE(full.MakeRoom());
  addThroughTheDialog();
  ASSERT_TRUE(PumpUntil([&] { return RowCount(page->List()) == 1; }, std::chrono::seconds(10)));
  EXPECT_EQ(boxes.seen.size(), 1u);
  sheet.reset();
  EXPECT_EQ(velmora.Stop(), 0);
}

TEST_F(ItemPagesService, ACheckOfEachKindIsAddedRunByTheServicePausedAndDeleted) {
  Boxes boxes(BoxAnswer::kYes);
  auto sheet = OpenConsole(shared->SettingsPath());
  ASSERT_TRUE(WaitLoggedIn(*sheet));
  for (const CheckKind& kind : CheckKinds()) {
    SCOPED_TRACE(kind.tabTitle);
    auto* page = sheet->findChild<CheckPage*>(kind.objectName);
    ASSERT_TRUE(page);
    ASSERT_TRUE(PumpUntil([&] { return !page->WaitingForList(); }));
    sheet->Tabs().setCurrentWidget(page);
    QTreeView& list = page->List();
    // First a loopback port where nothing listens (ICMP: 127.0.0.1, which answers).
    const uint16_t closedPort = velmora::testing::FreeTcpPort();
    ASSERT_NE(closedPort, 0);
    {
      Dialogs dialogs([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), kind.dialogTitle);
        FillCheck(dialog, kind, false, closedPort);
        EXPECT_FALSE(SaveScreenshot(&dialog, kind.dialogName).empty());
        ClickOk(dialog);
      });
      page->findChild<QPushButton*>("1001")->click();
    }
    ASSERT_TRUE(PumpUntil([&] { return RowCount(list) == 1; }));
    const int row = 0;
    const CheckFields* record = page->RecordAt(row);
    ASSERT_TRUE(record);
    // The service gave the id and computed the fail-over key.
    EXPECT_NE(HeaderOf(*record).id, records::kNoId);
    EXPECT_NE(HeaderOf(*record).failoverKey, 0u);
    if (kind.form == CheckForm::kUrl) {
      EXPECT_EQ(Cell(list, row, 0), QString("http://user:****@127.0.0.1:%1/page").arg(closedPort));
      EXPECT_EQ(std::get<records::HttpCheckFields>(*record).password.CopyText(), "secret");
    }
    EXPECT_EQ(page->findChild<QPushButton*>("1012")->text(), kind.runText);

    // Run now: "Unknown!" at once, then the word of the status the service's check worker found.
    const QString firstWord = kind.form == CheckForm::kIcmp ? "OK!" : "Critical!";
    SelectRow(list, row);
    page->Run();
    EXPECT_EQ(Cell(list, row, 1), "Unknown!");
    ASSERT_TRUE(PumpUntil([&] { return Cell(list, row, 1) == firstWord; }, std::chrono::seconds(20)))
        << Cell(list, row, 1).toStdString();
    if (kind.form == CheckForm::kIcmp) {
      EXPECT_FALSE(SaveScreenshot(sheet.get(), "IcmpPingPageWithCheckOk").empty());
    }

    // A peer that answers as the kind expects: run now turns a failed check OK.
    if (kind.form != CheckForm::kIcmp) {
      LivePeer peer(kind);
      ASSERT_NE(peer.port, 0);
      {
        Dialogs dialogs([&](QDialog& dialog) {
          FillCheck(dialog, kind, false, peer.port);
          ClickOk(dialog);
        });
        page->findChild<QPushButton*>("1009")->click();
      }
      // The link keeps the order: the service has the new target before the run request.
      SelectRow(list, row);
      page->Run();
      ASSERT_TRUE(PumpUntil([&] { return Cell(list, row, 1) == "OK!"; }, std::chrono::seconds(20)))
          << Cell(list, row, 1).toStdString();
    }

    // Paused through Modify: the echo shows "Paused!".
    {
      Dialogs dialogs([&](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QLineEdit*>("1002")->text().isEmpty(), false);
        FillCheck(dialog, kind, true, closedPort);
        ClickOk(dialog);
      });
      page->findChild<QPushButton*>("1009")->click();
    }
    ASSERT_TRUE(PumpUntil([&] { return Cell(list, row, 1) == "Paused!"; }));
    EXPECT_FALSE(SaveScreenshot(sheet.get(), std::string(kind.objectName) + "WithCheck").empty());

    page->findChild<QPushButton*>("1004")->click();
    ASSERT_TRUE(PumpUntil([&] { return RowCount(list) == 0; }));
  }
  EXPECT_EQ(boxes.seen.size(), CheckKinds().size());
}

TEST_F(ItemPagesService, ANotificationMethodIsAddedAndTheEventMaskReadBack) {
  Boxes boxes(BoxAnswer::kYes);
  auto sheet = OpenConsole(shared->SettingsPath());
  ASSERT_TRUE(WaitLoggedIn(*sheet));
  auto* page = sheet->findChild<NotificationPage*>("NotificationPage");
  ASSERT_TRUE(page);
  ASSERT_TRUE(PumpUntil([&] { return !page->WaitingForList(); }));
  sheet->Tabs().setCurrentWidget(page);
  {
    Dialogs dialogs([](QDialog& dialog) {
      if (dialog.objectName() == "MethodConfigDialog") return ConfigureCommandView(dialog);
      ASSERT_EQ(dialog.windowTitle(), "Notifications");
      auto* kinds = dialog.findChild<QComboBox*>("1000");
      EXPECT_EQ(kinds->count(), 3);  // e-mail, command, script
      ASSERT_GE(kinds->findText(kCommandView), 0);
      kinds->setCurrentIndex(kinds->findText(kCommandView));
      EXPECT_EQ(dialog.findChild<QLabel*>("1019")->text(), "[Method is not configured]");
      ClickOk(dialog);
      EXPECT_TRUE(dialog.isVisible());
      dialog.findChild<QPushButton*>("1001")->click();
      EXPECT_EQ(dialog.findChild<QLabel*>("1019")->text(), "[Method is configured]");
      EXPECT_FALSE(SaveScreenshot(&dialog, "NotificationDialog").empty());
      ClickOk(dialog);
    });
    page->findChild<QPushButton*>("1004")->click();
  }
  QTreeView& methods = page->Methods();
  ASSERT_TRUE(PumpUntil([&] { return RowCount(methods) == 1; }));
  EXPECT_EQ(Cell(methods, 0, 0), kCommandView);
  const records::NotificationMethodFields* method = page->RecordAt(0);
  ASSERT_TRUE(method);
  EXPECT_EQ(method->pluginId, 2u);  // the command notifier
  EXPECT_GT(method->settings.Length(), 0);

  // A second Add offers only the kinds not listed yet.
  {
    Dialogs dialogs([](QDialog& dialog) {
      auto* kinds = dialog.findChild<QComboBox*>("1000");
      EXPECT_EQ(kinds->count(), 2);
      EXPECT_LT(kinds->findText(kCommandView), 0);
      dialog.reject();
    });
    page->findChild<QPushButton*>("1004")->click();
  }

  QTreeWidget& events = page->Events();
  const auto item = [&](const char* name) { return events.findItems(name, Qt::MatchExactly).value(0); };
  item("DDNS update failed")->setCheckState(0, Qt::Checked);
  item("SMTP check switched to failed")->setCheckState(0, Qt::Checked);
  item("New IP detected")->setCheckState(0, Qt::Unchecked);
  page->findChild<QPushButton*>("1001")->click();
  EXPECT_FALSE(SaveScreenshot(sheet.get(), "NotificationWithMethod").empty());

  // Read back after a reconnect.
  sheet->DisconnectService();
  EXPECT_EQ(item("DDNS update failed")->checkState(0), Qt::Unchecked);
  EXPECT_TRUE(page->WaitingForList());
  auto* setupButton = Find<QPushButton>(*sheet, "SetupPage", "1006");
  setupButton->click();
  ASSERT_TRUE(PumpUntil([&] { return sheet->IsConnected() && !page->WaitingForList(); }));
  EXPECT_EQ(item("DDNS update failed")->checkState(0), Qt::Checked);
  EXPECT_EQ(item("SMTP check switched to failed")->checkState(0), Qt::Checked);
  EXPECT_EQ(item("New IP detected")->checkState(0), Qt::Unchecked);
  EXPECT_EQ(page->Mask()[1] & 0x20, 0x20);
  EXPECT_EQ(page->Mask()[5] & 0x80, 0x80);
  ASSERT_EQ(RowCount(methods), 1);

  SelectRow(methods, 0);
  page->Delete();
  ASSERT_TRUE(PumpUntil([&] { return RowCount(methods) == 0; }));
  EXPECT_EQ(boxes.seen.size(), 1u);
}

}  // namespace
}  // namespace velmora::tessaly
