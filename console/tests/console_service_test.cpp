// The console's real sheet and pages against a real velmora service: logging in, the requests
// after login as the service receives them, the Setup and Configuration pages, the log view,
// and what a refused password and a disconnection leave behind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <functional>

#include "console/configuration/configuration_page.h"
#include "console/ipdetection/ip_detection_page.h"
#include "console/notification/notification_page.h"
#include "console/setup/console_settings_file.h"
#include "console/setup/setup_settings.h"
#include "console/sheet/console_sheet.h"
#include "console/tests/console_fixture.h"
#include "console/tests/dialog_driving.h"
#include "console/tests/list_rows.h"
#include "console/tests/event_pump.h"
#include "console/sheet/version_dialog.h"
#include "plugins/view_common/message_box.h"
#include "console/widgets/modal_dialog.h"
#include "platform/persist/atomic_file.h"
#include "protocol/wire/message_codes.h"
#include "testsupport/full_data_folder.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/provider_server/provider_server.h"

namespace velmora::tessaly {
namespace {

using namespace testing;
using view_common::BoxAnswer;
using view_common::BoxIcon;

class ConsoleService : public ::testing::Test {
 protected:
  void SetUp() override {
    shared = SharedService::Get();
    ASSERT_TRUE(shared);
    ASSERT_TRUE(WriteConsoleSettings(shared->SettingsPath(), shared->Port(), shared->Password()));
  }
  SharedService* shared = nullptr;
};

TEST_F(ConsoleService, LogsInAndSendsTheRequestsAfterLoginInOrder) {
  RecordingRelay relay(shared->Port());
  ASSERT_TRUE(WriteConsoleSettings(shared->SettingsPath(), relay.Port(), shared->Password()));
  Boxes boxes;
  auto sheet = OpenConsole(shared->SettingsPath());
  ASSERT_TRUE(WaitLoggedIn(*sheet));
  // After the batch, the Active and Standby pages ask for their interface lists once their
  // settings have come.
  ASSERT_TRUE(PumpUntil([&] { return relay.Codes().size() >= 28; }));
  std::vector<uint16_t> expected{wire::MSG_LOGIN};
  expected.insert(expected.end(), PostLoginCodes().begin(), PostLoginCodes().end());
  expected.insert(expected.end(), {wire::MSG_GET_IFLIST_ACTIVE, wire::MSG_GET_IFLIST_STANDBY});
  EXPECT_EQ(relay.Codes(), expected);
  EXPECT_TRUE(boxes.seen.empty());

  // The answers reached their pages.
  auto* setupButton = Find<QPushButton>(*sheet, "SetupPage", "1006");
  ASSERT_TRUE(setupButton);
  EXPECT_TRUE(setupButton->isChecked());
  EXPECT_EQ(setupButton->text(), "Disconnect...");
  auto* status = Find<QLabel>(*sheet, "ConfigurationPage", "1034");
  ASSERT_TRUE(PumpUntil([&] { return status->text() == "Standalone"; }));
  EXPECT_EQ(sheet->VersionInfo().ServiceVersion(), 0x10304u);
  EXPECT_EQ(sheet->windowTitle(), "Velmora View");

  // The thirteen tabs in their order.
  QStringList titles;
  for (int i = 0; i < sheet->Tabs().count(); ++i) titles << sheet->Tabs().tabText(i);
  EXPECT_EQ(titles, QStringList({"Setup", "IP Detection", "DDNS Accounts", "ICMP Ping", "Check Link", "Check FTP",
                                 "Check POP3", "Check IMAP", "Check SMTP", "Active", "Standby", "Notification",
                                 "Configuration"}));

  // Pictures of every page for review, and of the version dialog with the service's values.
  for (int i = 0; i < sheet->Tabs().count(); ++i) {
    sheet->Tabs().setCurrentIndex(i);
    QString name = sheet->Tabs().tabText(i);
    name.remove(' ');
    EXPECT_FALSE(velmora::testing::SaveScreenshot(sheet.get(), name.toStdString()).empty());
  }
  ASSERT_TRUE(PumpUntil([&] { return sheet->VersionInfo().OsRecord()[0] != 0; }));
  VersionDialog version(sheet->VersionInfo());
  EXPECT_EQ(version.findChild<QLabel*>("1024")->text(), "4.3 build 1");
  EXPECT_EQ(version.findChild<QLabel*>("1025")->text(), "4.3 build 1");
  EXPECT_TRUE(version.findChild<QLabel*>("1045")->text().contains("(Linux "));
  EXPECT_FALSE(velmora::testing::SaveScreenshot(&version, "VersionDialog").empty());
}

TEST_F(ConsoleService, AWrongPasswordShowsTheBoxAndLeavesEveryPageCleared) {
  ASSERT_TRUE(WriteConsoleSettings(shared->SettingsPath(), shared->Port(), "wrong password"));
  Boxes boxes;
  auto sheet = OpenConsole(shared->SettingsPath());
  ASSERT_TRUE(PumpUntil([&] { return !boxes.seen.empty(); }));
  ASSERT_EQ(boxes.seen.size(), 1u);
  // The box's first text as it always was, then where a new installation keeps its password.
  EXPECT_EQ(boxes.seen[0].text,
            "There is an error with your password!\nThe password is case sensitive.\nA new installation keeps its "
            "password in etc/velmora/console-password under the service machine's root (readable by root only), "
            "until it is changed from a console.");
  EXPECT_EQ(boxes.seen[0].caption, "Password error");
  EXPECT_EQ(boxes.seen[0].icon, BoxIcon::kStop);
  EXPECT_FALSE(sheet->IsConnected());
  auto* setupButton = Find<QPushButton>(*sheet, "SetupPage", "1006");
  EXPECT_FALSE(setupButton->isChecked());
  EXPECT_EQ(setupButton->text(), "Connect...");
  EXPECT_EQ(Find<QLineEdit>(*sheet, "ConfigurationPage", "1010")->text(), "0");

  // The console stays usable: with the right password it logs in.
  Find<QLineEdit>(*sheet, "SetupPage", "1002")->setText(QString::fromStdString(shared->Password()));
  setupButton->click();
  EXPECT_TRUE(WaitLoggedIn(*sheet));
  EXPECT_EQ(boxes.seen.size(), 1u);
}

TEST_F(ConsoleService, ConfigurationIsSavedAndReadBackAfterAReconnectAndDisconnectClearsIt) {
  Boxes boxes;
  auto sheet = OpenConsole(shared->SettingsPath());
  ASSERT_TRUE(WaitLoggedIn(*sheet));
  auto* page = sheet->findChild<ConfigurationPage*>("ConfigurationPage");
  ASSERT_TRUE(page);
  auto* logLimit = page->findChild<QLineEdit*>("1010");
  auto* retryLimit = page->findChild<QLineEdit*>("1017");
  auto* proxy = page->findChild<QLineEdit*>("1013");
  auto* versionDays = page->findChild<QLineEdit*>("1002");
  ASSERT_TRUE(PumpUntil([&] { return logLimit->text() != "0"; }));

  {
    Dialogs dialogs([](QDialog& dialog) {
      ASSERT_EQ(dialog.windowTitle(), "Proxy information");
      SetEdit(dialog, "1002", "127.0.0.1");
      SetEdit(dialog, "1010", "3128");
      EXPECT_FALSE(velmora::testing::SaveScreenshot(&dialog, "ProxyDialog").empty());
      ClickOk(dialog);
    });
    page->findChild<QPushButton*>("1014")->click();
  }
  EXPECT_EQ(proxy->text(), "127.0.0.1:3128");
  logLimit->setText("123456");
  retryLimit->setText("7");
  versionDays->setText("0");  // never
  page->findChild<QPushButton*>("1001")->click();
  EXPECT_TRUE(boxes.seen.empty());

  // Disconnecting empties the page.
  auto* setupButton = Find<QPushButton>(*sheet, "SetupPage", "1006");
  setupButton->click();
  EXPECT_FALSE(sheet->IsConnected());
  EXPECT_EQ(logLimit->text(), "0");
  EXPECT_EQ(retryLimit->text(), "0");
  EXPECT_EQ(proxy->text(), "");
  EXPECT_EQ(page->findChild<QLabel*>("1034")->text(), "");
  EXPECT_EQ(page->findChild<QComboBox*>("1000")->currentIndex(), -1);
  // Without a connection a request is refused with the sheet's box.
  page->findChild<QPushButton*>("1004")->click();
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, "Please connect to Velmora Service!");

  setupButton->click();
  ASSERT_TRUE(PumpUntil([&] { return sheet->IsConnected() && retryLimit->text() == "7"; }));
  EXPECT_EQ(logLimit->text(), "123456");
  EXPECT_EQ(proxy->text(), "127.0.0.1:3128");
  EXPECT_EQ(versionDays->text(), "0");
  // The size of the log, trimmed to its new limit, comes from the service's task pool.
  auto* logSize = page->findChild<QLineEdit*>("1011");
  EXPECT_TRUE(PumpUntil([&] { return logSize->text() != "0"; }, std::chrono::seconds(3))) << "log size stays 0";

  // The dialog opens with the proxy in use; both emptied is no proxy, as the other tests want.
  {
    Dialogs dialogs([](QDialog& dialog) {
      EXPECT_EQ(dialog.findChild<QLineEdit*>("1002")->text(), "127.0.0.1");
      EXPECT_EQ(dialog.findChild<QLineEdit*>("1010")->text(), "3128");
      SetEdit(dialog, "1002", "");
      SetEdit(dialog, "1010", "");
      ClickOk(dialog);
    });
    page->findChild<QPushButton*>("1014")->click();
  }
  EXPECT_EQ(proxy->text(), "");
  page->Save();
  EXPECT_FALSE(velmora::testing::SaveScreenshot(page, "ConfigurationPage").empty());
}

// The box that is open now, if any.
QMessageBox* OpenBox() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) return box;
  }
  return nullptr;
}

// The one box that `act` brings, as the administrator sees it (its picture under `picture`);
// closed again. Empty when none came.
QString BoxOf(const std::function<void()>& act, const std::string& picture) {
  act();
  if (!PumpUntil([] { return OpenBox() != nullptr; })) return {};
  Pump(std::chrono::milliseconds(50));  // a second box, if any, is open by now
  QMessageBox* box = OpenBox();
  EXPECT_EQ(box->windowTitle(), "Change not saved");
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  EXPECT_FALSE(velmora::testing::SaveScreenshot(box, picture).empty());
  const QString text = box->text();
  box->accept();
  EXPECT_TRUE(PumpUntil([] { return OpenBox() == nullptr; })) << "more than one box";
  return text;
}

// A service whose disk is full (its Data folder a full tmpfs of its own): the Configuration page's
// Save, the Notification page's events and the computer status set from the console are each
// answered as not saved, and the console says so in a box naming the settings and the service's
// reason; the console stays connected, and a reconnect shows the service's values of before. Once
// there is room again, the same Save is kept.
TEST(SettingsOnAFullDisk, EachChangeTheServiceCannotSaveIsShownInABoxAndNotKept) {
  velmora::testing::TempMachineRoot root;
  velmora::testing::VelmoraUnderTest velmora{root};
  const std::string settings = StartOnASmallDataFolder(velmora, root);
  ASSERT_FALSE(settings.empty()) << velmora.Log();

  auto sheet = OpenConsole(settings);
  ASSERT_TRUE(WaitLoggedIn(*sheet));
  auto* config = sheet->findChild<ConfigurationPage*>("ConfigurationPage");
  auto* notification = sheet->findChild<NotificationPage*>("NotificationPage");
  ASSERT_TRUE(config && notification);
  auto* logLimit = config->findChild<QLineEdit*>("1010");
  auto* retryLimit = config->findChild<QLineEdit*>("1017");
  auto* proxy = config->findChild<QLineEdit*>("1013");
  auto* status = config->findChild<QLabel*>("1034");
  auto* role = config->findChild<QComboBox*>("1000");
  ASSERT_TRUE(PumpUntil([&] { return logLimit->text() != "0" && !notification->WaitingForList(); }));
  const auto fillConfiguration = [&] {
    logLimit->setText("20000");
    retryLimit->setText("7");
    Dialogs dialogs([](QDialog& dialog) {
      SetEdit(dialog, "1002", "proxy.invalid");
      SetEdit(dialog, "1010", "3128");
      ClickOk(dialog);
    });
    config->findChild<QPushButton*>("1014")->click();
  };
  QTreeWidget& events = notification->Events();
  QTreeWidgetItem* failedUpdate = events.findItems("DDNS update failed", Qt::MatchExactly).value(0);
  ASSERT_TRUE(failedUpdate);
  const QString fullDisk = "Conf.dat: No space left on device";
  const QString why = "\ncannot write ";

  {
    velmora::testing::FullDataFolder full(velmora.Pid(), root.DataFolder());
    ASSERT_TRUE(full.ok());
    sheet->Tabs().setCurrentWidget(config);
    fillConfiguration();
    QString text = BoxOf([&] { config->findChild<QPushButton*>("1001")->click(); }, "ChangeNotSaved-Configuration");
    EXPECT_TRUE(text.startsWith("The service could not save the new version-check interval, the new log size limit, "
                                "the new proxy, the new forced-update interval and the new retry limit, so the "
                                "changes were not made:" + why))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(fullDisk)) << text.toStdString();

    sheet->Tabs().setCurrentWidget(notification);
    failedUpdate->setCheckState(0, Qt::Checked);
    text = BoxOf([&] { notification->findChild<QPushButton*>("1001")->click(); }, "ChangeNotSaved-Events");
    EXPECT_TRUE(text.startsWith("The service could not save the new selection of notification events, so the "
                                "change was not made:" + why))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(fullDisk)) << text.toStdString();

    sheet->Tabs().setCurrentWidget(config);
    role->setCurrentIndex(1);  // Active (Production)
    text = BoxOf([&] { config->SetRole(kSetComputerStatus); }, "ChangeNotSaved-ComputerStatus");
    EXPECT_TRUE(text.startsWith("The service could not save the new computer status, so the change was not made:" +
                                why))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(fullDisk)) << text.toStdString();
    EXPECT_TRUE(sheet->IsConnected());
  }

  // The service holds what it held before: a reconnect shows it.
  auto reconnect = [&] {
    sheet->DisconnectService();
    Find<QPushButton>(*sheet, "SetupPage", "1006")->click();
    return PumpUntil([&] { return sheet->IsConnected() && logLimit->text() != "0" && !notification->WaitingForList(); });
  };
  ASSERT_TRUE(reconnect());
  EXPECT_EQ(logLimit->text(), "10240");
  EXPECT_EQ(retryLimit->text(), "1");
  EXPECT_EQ(proxy->text(), "");
  EXPECT_EQ(status->text(), "Standalone");
  EXPECT_EQ(failedUpdate->checkState(0), Qt::Unchecked);

  // With room again, the same Save is kept.
  fillConfiguration();
  config->Save();
  failedUpdate->setCheckState(0, Qt::Checked);
  notification->findChild<QPushButton*>("1001")->click();
  ASSERT_TRUE(reconnect());
  EXPECT_EQ(OpenBox(), nullptr);
  EXPECT_EQ(logLimit->text(), "20000");
  EXPECT_EQ(retryLimit->text(), "7");
  EXPECT_EQ(proxy->text(), "proxy.invalid:3128");
  EXPECT_EQ(failedUpdate->checkState(0), Qt::Checked);
  sheet.reset();
  EXPECT_EQ(velmora.Stop(), 0);
}

TEST_F(ConsoleService, TheLogTextIsWrittenWithCrLfAndOpened) {
  UrlRecorder opened;
  auto sheet = OpenConsole(shared->SettingsPath());
  ASSERT_TRUE(WaitLoggedIn(*sheet));
  Find<QPushButton>(*sheet, "ConfigurationPage", "1009")->click();
  ASSERT_TRUE(PumpUntil([&] { return !opened.Urls().empty(); }));
  ASSERT_EQ(opened.Urls().size(), 1u);
  const std::string path = opened.Urls()[0].toLocalFile().toStdString();
  EXPECT_EQ(path, shared->Root().path() + "/tmp/VelmoraLog.txt");
  const auto text = persist::ReadTextFile(path);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("TCP/IP Server started succeesfuly!"), std::string::npos) << *text;
  // Every line ends with CR LF.
  size_t lines = 0;
  for (size_t at = text->find('\n'); at != std::string::npos; at = text->find('\n', at + 1), ++lines) {
    ASSERT_GT(at, 0u);
    EXPECT_EQ((*text)[at - 1], '\r');
  }
  EXPECT_GE(lines, 2u);
}

TEST_F(ConsoleService, SetupPageAddsAndDeletesConnectionsAndChangesThePassword) {
  Boxes boxes(BoxAnswer::kYes);
  auto sheet = OpenConsole(shared->SettingsPath());
  ASSERT_TRUE(WaitLoggedIn(*sheet));
  auto* combo = Find<QComboBox>(*sheet, "SetupPage", "1000");
  ASSERT_EQ(combo->count(), 1);
  {
    Dialogs dialogs([](QDialog& dialog) {
      ASSERT_EQ(dialog.windowTitle(), "Configuartion");
      SetEdit(dialog, "1002", "a-host.example");
      SetEdit(dialog, "1010", "1000");
      EXPECT_FALSE(velmora::testing::SaveScreenshot(&dialog, "AddConfigurationDialog").empty());
      ClickOk(dialog);
    });
    Find<QPushButton>(*sheet, "SetupPage", "1001")->click();
  }
  // Sorted: "Machine <1..." before "Machine <a...", and the new one selected.
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(1), "Machine <a-host.example> Port <1000>");
  EXPECT_EQ(combo->currentIndex(), 1);
  // Saved when added, while the console still runs: a console ended by a signal keeps it. The
  // saved password stays as it was.
  const auto saved = [&] {
    registry::Hive hive = LoadConsoleSettings(shared->SettingsPath());
    return ReadSetupSettings(hive);
  };
  const std::vector<SavedConnection> both = {{"127.0.0.1", std::to_string(shared->Port())}, {"a-host.example", "1000"}};
  EXPECT_EQ(saved().connections, both);
  EXPECT_EQ(saved().selected, 1);
  EXPECT_EQ(saved().password, shared->Password());
  Find<QPushButton>(*sheet, "SetupPage", "1009")->click();
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, "Do you want to delete the selected item?");
  EXPECT_EQ(combo->count(), 1);
  EXPECT_EQ(combo->currentIndex(), -1);
  EXPECT_EQ(saved().connections, std::vector<SavedConnection>(both.begin(), both.begin() + 1));
  EXPECT_EQ(saved().selected, -1);

  const auto changePassword = [&](const QString& old, const QString& renewed, bool expectClosed) {
    Dialogs dialogs([&](QDialog& dialog) {
      ASSERT_EQ(dialog.windowTitle(), "Change password");
      SetEdit(dialog, "1002", old);
      SetEdit(dialog, "1010", renewed);
      SetEdit(dialog, "1011", renewed + "x");
      ClickOk(dialog);
      EXPECT_TRUE(dialog.isVisible());  // retyped differently: stays open
      SetEdit(dialog, "1011", renewed);
      EXPECT_FALSE(velmora::testing::SaveScreenshot(&dialog, "ChangePasswordDialog").empty());
      ClickOk(dialog);
      EXPECT_EQ(dialog.isVisible(), !expectClosed);
    });
    Find<QPushButton>(*sheet, "SetupPage", "1004")->click();
  };
  auto* password = Find<QLineEdit>(*sheet, "SetupPage", "1002");
  const QString installed = QString::fromStdString(shared->Password());
  QString otherCase = installed;
  for (QChar& c : otherCase) c = c.isUpper() ? c.toLower() : c.toUpper();
  ASSERT_NE(otherCase, installed);
  const size_t before = boxes.seen.size();
  changePassword(otherCase, "Other", false);  // case counts: both OKs are refused and say why
  ASSERT_EQ(boxes.seen.size(), before + 2);
  EXPECT_EQ(boxes.seen[before].text, "The old password is not the one this console logged in with.");
  changePassword(installed, "Other-Secret", true);
  ASSERT_TRUE(PumpUntil([&] { return boxes.seen.size() == before + 4; }));
  EXPECT_EQ(boxes.seen[before + 2].text, "The new password and its retyped copy differ.");
  EXPECT_EQ(boxes.seen[before + 3].text, "The password was succesfuly changed!");
  EXPECT_EQ(boxes.seen[before + 3].caption, "Password change");
  // The field holds the password in force, so a second change works like the first.
  EXPECT_EQ(password->text(), "Other-Secret");
  changePassword("Other-Secret", installed, true);
  ASSERT_TRUE(PumpUntil([&] { return boxes.seen.size() == before + 6; }));
  EXPECT_EQ(boxes.seen.back().text, "The password was succesfuly changed!");
  EXPECT_EQ(password->text(), installed);
  // An empty new password is refused by the dialog, which names the field: nothing reaches the
  // service, which would refuse it and end the connection.
  {
    Dialogs dialogs([&](QDialog& dialog) {
      SetEdit(dialog, "1002", installed);
      SetEdit(dialog, "1010", "");
      SetEdit(dialog, "1011", "");
      ClickOk(dialog);
      EXPECT_TRUE(dialog.isVisible());
      dialog.reject();
    });
    Find<QPushButton>(*sheet, "SetupPage", "1004")->click();
  }
  ASSERT_EQ(boxes.seen.size(), before + 7);
  EXPECT_EQ(boxes.seen.back().text, "\"New password:\" is empty: type the new password.");
  // A round trip after it: a refusal would have come first and ended the connection.
  auto* logLimit = Find<QLineEdit>(*sheet, "ConfigurationPage", "1010");
  logLimit->clear();
  sheet->SendRecord(wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_GET_LOG_LIMIT));
  ASSERT_TRUE(PumpUntil([&] { return !logLimit->text().isEmpty(); }));
  EXPECT_TRUE(sheet->IsConnected());
  EXPECT_EQ(boxes.seen.size(), before + 7);
}

void SetServiceProxy(ConsoleSheet& sheet, const QString& host, const QString& port) {
  auto* page = sheet.findChild<ConfigurationPage*>("ConfigurationPage");
  Dialogs dialogs([&](QDialog& dialog) {
    SetEdit(dialog, "1002", host);
    SetEdit(dialog, "1010", port);
    ClickOk(dialog);
  });
  page->findChild<QPushButton*>("1014")->click();
  page->Save();
}

TEST_F(ConsoleService, ADetectionMethodIsAddedThroughTheHostedViewRunModifiedAndDeleted) {
  // The web-page source fetches its page through the service's proxy: a loopback stand-in.
  velmora::testing::ProviderServer pages;
  ServeAddressPage(pages);
  Boxes boxes(BoxAnswer::kYes);
  auto sheet = OpenConsole(shared->SettingsPath());
  ASSERT_TRUE(WaitLoggedIn(*sheet));
  const QString proxy = QString::fromStdString(pages.ProxySetting());
  SetServiceProxy(*sheet, proxy.section(':', 0, 0), proxy.section(':', 1));
  auto* page = sheet->findChild<IpDetectionPage*>("IpDetectionPage");
  ASSERT_TRUE(page);
  sheet->Tabs().setCurrentWidget(page);
  QTreeView& list = page->List();

  {
    Dialogs dialogs([](QDialog& dialog) {
      if (dialog.objectName() == "MethodConfigDialog") {
        EXPECT_EQ(dialog.windowTitle(), "Method configuration");
        auto* pagesList = dialog.findChild<QListWidget*>("201");
        ASSERT_TRUE(pagesList) << "the Remote view's face is not hosted";
        pagesList->setCurrentRow(0);
        EXPECT_FALSE(velmora::testing::SaveScreenshot(&dialog, "MethodConfigDialog").empty());
        dialog.findChild<QPushButton*>("OK")->click();
        return;
      }
      ASSERT_EQ(dialog.windowTitle(), "IP Detection");
      auto* combo = dialog.findChild<QComboBox*>("1000");
      ASSERT_EQ(combo->count(), 3);
      EXPECT_EQ(combo->itemText(0), "Remote IP Detection");
      combo->setCurrentIndex(0);
      EXPECT_EQ(dialog.findChild<QLineEdit*>("1002")->text(), "600");
      EXPECT_EQ(dialog.findChild<QLineEdit*>("1010")->text(), "600");
      EXPECT_EQ(dialog.findChild<QLabel*>("1019")->text(), "[Method is not configured]");
      ClickOk(dialog);
      EXPECT_TRUE(dialog.isVisible());  // nothing configured yet: OK does nothing
      dialog.findChild<QPushButton*>("1001")->click();
      EXPECT_EQ(dialog.findChild<QLabel*>("1019")->text(), "[Method is configured]");
      SetEdit(dialog, "1002", "900");
      EXPECT_FALSE(velmora::testing::SaveScreenshot(&dialog, "IpDetectionDialog").empty());
      ClickOk(dialog);
    });
    page->findChild<QPushButton*>("1001")->click();
  }
  int row = -1;
  ASSERT_TRUE(PumpUntil([&] { return (row = RowNamed(list, "Remote IP Detection")) >= 0; }));
  EXPECT_EQ(Cell(list, row, 1), "0.0.0.0");
  const auto* record = page->RecordAt(row);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->pluginId, 1u);
  EXPECT_EQ(record->interval, 900);
  EXPECT_EQ(record->settings.CopyBytes(), (std::vector<uint8_t>{0, 0}));  // row id 0, as the view's 16 bits
  EXPECT_EQ(page->MethodListText(), std::string("Remote IP Detection\t1\n") + '\0');
  EXPECT_TRUE(page->FindListedName("remote ip detection"));

  // "Check IP!" shows 0.0.0.0 at once, then what the service found.
  SelectRow(list, row);
  page->findChild<QPushButton*>("1012")->click();
  EXPECT_EQ(Cell(list, row, 1), "0.0.0.0");
  ASSERT_TRUE(PumpUntil([&] { return Cell(list, row, 1) == "203.0.113.77"; }, std::chrono::seconds(20)));
  EXPECT_FALSE(velmora::testing::SaveScreenshot(sheet.get(), "IPDetectionWithMethod").empty());

  // Adding again offers only the kinds not listed yet; the local-interface view hosted there
  // receives the service machine's interface list that the page keeps.
  ASSERT_TRUE(page->InterfaceList());
  {
    Dialogs dialogs([](QDialog& dialog) {
      if (dialog.objectName() == "MethodConfigDialog") {
        auto* interfaces = dialog.findChild<QComboBox*>("217");
        ASSERT_TRUE(interfaces) << "the Local view's face is not hosted";
        EXPECT_GE(interfaces->findText("[LOOPBACK]", Qt::MatchStartsWith), 0);
        EXPECT_FALSE(velmora::testing::SaveScreenshot(&dialog, "MethodConfigDialogLocal").empty());
        dialog.reject();
        return;
      }
      auto* combo = dialog.findChild<QComboBox*>("1000");
      EXPECT_EQ(combo->count(), 2);
      EXPECT_EQ(combo->findText("Remote IP Detection"), -1);
      combo->setCurrentIndex(combo->findText("Local IP Detection"));
      dialog.findChild<QPushButton*>("1001")->click();
      EXPECT_EQ(dialog.findChild<QLabel*>("1019")->text(), "[Method is not configured]");
      dialog.reject();
    });
    page->findChild<QPushButton*>("1001")->click();
  }

  // Modify starts from the row's record and offers only its own kind.
  {
    Dialogs dialogs([&boxes](QDialog& dialog) {
      if (dialog.objectName() == "MethodConfigDialog") {
        // The stored page shows as chosen.
        EXPECT_EQ(dialog.findChild<QListWidget*>("201")->currentRow(), 0);
        dialog.findChild<QPushButton*>("OK")->click();
        return;
      }
      auto* combo = dialog.findChild<QComboBox*>("1000");
      ASSERT_EQ(combo->count(), 1);
      EXPECT_EQ(dialog.findChild<QLineEdit*>("1002")->text(), "900");
      EXPECT_EQ(dialog.findChild<QLabel*>("1019")->text(), "[Method is configured]");
      dialog.findChild<QPushButton*>("1001")->click();
      // The interval from the minimum the dialog states (the Remote view's 600), as typed or not
      // at all.
      for (const char* refused : {"", "0", "599", "2147483648", "12345678901234567890"}) {
        const size_t before = boxes.seen.size();
        SetEdit(dialog, "1002", refused);
        ClickOk(dialog);
        EXPECT_TRUE(dialog.isVisible()) << refused;
        ASSERT_EQ(boxes.seen.size(), before + 1) << refused;
        EXPECT_TRUE(boxes.seen.back().text.contains("\"Check time interval [sec]:\"")) << refused;
        EXPECT_TRUE(boxes.seen.back().text.contains("from 600 to 2147483647")) << refused;
        EXPECT_EQ(dialog.findChild<QLineEdit*>("1002")->text(), refused);
      }
      SetEdit(dialog, "1002", "1200");
      ClickOk(dialog);
    });
    page->findChild<QPushButton*>("1009")->click();
  }
  ASSERT_TRUE(PumpUntil([&] { return page->RecordAt(row) && page->RecordAt(row)->interval == 1200; }));
  EXPECT_EQ(Cell(list, row, 1), "203.0.113.77");

  page->findChild<QPushButton*>("1004")->click();
  ASSERT_FALSE(boxes.seen.empty());
  EXPECT_EQ(boxes.seen.back().text, "Do you want to delete the selected item?");
  ASSERT_TRUE(PumpUntil([&] { return RowCount(list) == 0; }));
  EXPECT_EQ(page->MethodListText(), "");

  SetServiceProxy(*sheet, "", "");
}

}  // namespace
}  // namespace velmora::tessaly
