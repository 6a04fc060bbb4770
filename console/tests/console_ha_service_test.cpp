// The Active and Standby pages of two consoles, each logged in to its own real velmora: a standby
// and an active service under two machine roots on loopback ports, sharing the pair's key. The
// settings typed into the pages are stored and read back, the link the active's console connects
// shows on both pages, and a fail-over asked for on the Standby page moves the mode both consoles
// show; the fail-back from the Active page moves it back. The standby's target dialog offers the
// account of its DDNS Accounts page and binds the check its ICMP Ping page marks for fail-over use.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "console/checks/check_page.h"
#include "console/ha/active_page.h"
#include "console/ha/standby_page.h"
#include "console/program/standard_pages.h"
#include "console/tests/console_fixture.h"
#include "console/tests/dialog_driving.h"
#include "console/tests/list_rows.h"
#include "console/tests/event_pump.h"
#include "plugins/view_common/ip_address_edit.h"
#include "platform/machine/machine_root.h"
#include "platform/persist/atomic_file.h"
#include "platform/persist/le_writer.h"
#include "service/engine/records/ddns_account.h"
#include "service/engine/settings/service_settings.h"
#include "protocol/ha/ha_mode.h"
#include "protocol/wire/message_codes.h"
#include "service/monitor/pair/link_key.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/temp_root.h"

namespace velmora::tessaly {
namespace {

using namespace testing;
using view_common::BoxAnswer;
using view_common::BoxIcon;
using namespace std::chrono_literals;
using velmora::testing::TempMachineRoot;
using velmora::testing::VelmoraUnderTest;

constexpr const char* kPairKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n";
constexpr const char* kTarget = "web-1";
constexpr const char* kAccount = "home";

// Gives the machine root in force the pair's key and the high-availability mode.
void ConfigureNode(uint32_t mode) {
  engine::ServiceSettings settings;
  settings.Load();
  settings.SetHaMode(mode);
  ASSERT_TRUE(settings.Save());
  ASSERT_TRUE(machine::EnsureFolder(machine::RegistryFolder(), 0755));
  ASSERT_TRUE(persist::WriteFileAtomic(pair::LinkKeyPath(), kPairKey, 0600));
}

class Node {
 public:
  explicit Node(uint32_t mode) : service_(root_) {
    ConfigureNode(mode);
    EXPECT_TRUE(service_.Start()) << service_.Log();
    EXPECT_TRUE(WriteConsoleSettings(SettingsPath(), service_.Port(), service_.Password()));
    sheet_ = std::make_unique<ConsoleSheet>();
    AddStandardPages(*sheet_, SettingsPath());
    sheet_->show();
    EXPECT_TRUE(WaitLoggedIn(*sheet_));
  }
  ~Node() { sheet_.reset(); }

  ConsoleSheet& Sheet() { return *sheet_; }
  VelmoraUnderTest& Service() { return service_; }
  template <typename T>
  T* Control(const char* page, const char* id) {
    T* control = Find<T>(*sheet_, page, id);
    EXPECT_TRUE(control) << page << " " << id;
    return control;
  }
  QString ShownMode() { return Control<QLabel>("ConfigurationPage", "1034")->text(); }
  // Disconnects and logs in again through the Setup page.
  bool Reconnect() {
    auto* button = Control<QPushButton>("SetupPage", "1006");
    button->click();
    if (sheet_->IsConnected()) return false;
    button->click();
    return WaitLoggedIn(*sheet_);
  }
  void Picture(const char* tab, const std::string& name) {
    for (int i = 0; i < sheet_->Tabs().count(); ++i) {
      if (sheet_->Tabs().tabText(i) == tab) sheet_->Tabs().setCurrentIndex(i);
    }
    EXPECT_FALSE(velmora::testing::SaveScreenshot(sheet_.get(), name).empty());
  }

 private:
  std::string SettingsPath() const { return root_.path() + "/tessaly.reg"; }

  TempMachineRoot root_;
  VelmoraUnderTest service_;
  std::unique_ptr<ConsoleSheet> sheet_;
};

void AddAccount(ConsoleSheet& sheet, const std::string& name) {
  records::DdnsAccountFields account;
  account.name = records::ByteString::FromText(name);
  persist::LeWriter w;
  records::WriteFields(w, account);
  sheet.SendRecord(wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_DDNS_ADD, w.Take()));
}

// Adds a paused ICMP check of 127.0.0.1 marked for fail-over use through the ICMP Ping page's
// dialog; its fail-over key once the service has echoed it, 0 when it did not.
uint32_t AddFailoverCheck(ConsoleSheet& sheet) {
  auto* page = sheet.findChild<CheckPage*>("IcmpPingPage");
  EXPECT_TRUE(page);
  if (!page || !PumpUntil([&] { return !page->WaitingForList(); })) return 0;
  {
    Dialogs dialogs([](QDialog& dialog) {
      SetEdit(dialog, "1002", "127.0.0.1");
      SetEdit(dialog, "1011", "1");
      dialog.findChild<QCheckBox*>("1003")->setChecked(true);
      dialog.findChild<QCheckBox*>("1006")->setChecked(true);
      ClickOk(dialog);
    });
    page->findChild<QPushButton*>("1001")->click();
  }
  if (!PumpUntil([&] { return RowCount(page->List()) == 1; })) return 0;
  const CheckFields* check = page->RecordAt(0);
  EXPECT_TRUE(check && HeaderOf(*check).failoverTrigger != 0);
  return check ? HeaderOf(*check).failoverKey : 0;
}

QString TargetRow(StandbyPage& page) {
  QTreeWidgetItem* row = page.Targets().topLevelItem(0);
  return row ? row->text(0) + "|" + row->text(1) : QString();
}

TEST(ConsoleHaPair, SettingsAreKeptTheLinkIsShownAndAFailoverMovesTheModeOnBothConsoles) {
  Boxes boxes(BoxAnswer::kYes);
  Node standby(2);
  Node active(1);
  ASSERT_TRUE(standby.Sheet().IsConnected() && active.Sheet().IsConnected());
  const uint16_t linkPort = velmora::testing::FreeTcpPort();
  const QString linkPortText = QString::number(linkPort);
  AddAccount(standby.Sheet(), kAccount);
  const uint32_t checkKey = AddFailoverCheck(standby.Sheet());
  ASSERT_NE(checkKey, 0u);

  // The standby: listen on loopback, watch "web-1", taken over through the account.
  auto* standbyPage = standby.Sheet().findChild<StandbyPage*>("StandbyPage");
  ASSERT_TRUE(standbyPage);
  ASSERT_TRUE(PumpUntil([&] { return standbyPage->findChild<QLabel*>("ServiceNote")->isHidden(); }));
  standby.Control<view_common::IpAddressEdit>("StandbyPage", "1030")->setText("127.0.0.1");
  standby.Control<QLineEdit>("StandbyPage", "1002")->setText(linkPortText);
  // The target: taken over through the account the DDNS Accounts page lists.
  {
    Dialogs dialogs([&](QDialog& dialog) {
      auto* account = dialog.findChild<QComboBox*>("1000");
      ASSERT_TRUE(PumpUntil([&] { return account->findText(kAccount) >= 0; }));
      EXPECT_EQ(account->count(), 1);
      account->setCurrentIndex(account->findText(kAccount));
      SetEdit(dialog, "1002", kTarget);
      ClickOk(dialog);
    });
    standby.Control<QPushButton>("StandbyPage", "1009")->click();
  }
  standby.Control<QPushButton>("StandbyPage", "1001")->click();
  ASSERT_TRUE(PumpUntil([&] { return standbyPage->Record().port == linkPort; }));
  EXPECT_TRUE(PumpUntil([&] { return TargetRow(*standbyPage) == "web-1|Disconnected"; })) << TargetRow(*standbyPage).toStdString();
  auto* listen = standby.Control<QPushButton>("StandbyPage", "1021");
  listen->click();
  ASSERT_TRUE(PumpUntil([&] { return listen->text() == "Stop" && listen->isChecked(); })) << standby.Service().Log();
  // The button turns at the click; the active may connect only once the server really listens.
  ASSERT_TRUE(PumpUntil([&] {
    return standby.Service().Log().find("High Availability Standby Server started") != std::string::npos;
  })) << standby.Service().Log();

  // The active: its standby on loopback, named "web-1".
  auto* activePage = active.Sheet().findChild<ActivePage*>("ActivePage");
  ASSERT_TRUE(activePage);
  ASSERT_TRUE(PumpUntil([&] { return activePage->findChild<QLabel*>("ServiceNote")->isHidden(); }));
  active.Control<view_common::IpAddressEdit>("ActivePage", "1030")->setText("127.0.0.1");
  active.Control<QLineEdit>("ActivePage", "1002")->setText(linkPortText);
  active.Control<QCheckBox>("ActivePage", "1021")->setChecked(false);
  active.Control<QLineEdit>("ActivePage", "1010")->setText(kTarget);
  active.Control<QPushButton>("ActivePage", "1001")->click();
  ASSERT_TRUE(PumpUntil([&] { return activePage->Record().standbyPort == linkPort; }));
  auto* connect = active.Control<QPushButton>("ActivePage", "1022");
  connect->click();
  EXPECT_EQ(connect->text(), "Disconect");
  ASSERT_TRUE(PumpUntil([&] { return connect->text() == "Disconnect"; }, 15s))
      << active.Service().Log() << standby.Service().Log();
  EXPECT_FALSE(active.Control<QPushButton>("ActivePage", "1001")->isEnabled());
  ASSERT_TRUE(PumpUntil([&] { return TargetRow(*standbyPage) == "web-1|Connected"; }))
      << TargetRow(*standbyPage).toStdString();
  EXPECT_EQ(active.ShownMode(), "Active (Production)");
  EXPECT_EQ(standby.ShownMode(), "Standby (Reserve)");
  active.Picture("Active", "ActivePage");
  standby.Picture("Standby", "StandbyPage");

  // Fail-over asked for on the Standby page.
  auto& targets = standbyPage->Targets();
  targets.setCurrentItem(targets.topLevelItem(0));
  standby.Control<QPushButton>("StandbyPage", "1014")->click();
  ASSERT_TRUE(PumpUntil([&] { return standbyPage->HaMode() == 4 && activePage->HaMode() == 3; }, 15s))
      << active.Service().Log() << standby.Service().Log();
  EXPECT_EQ(standby.ShownMode(), "Switched to active");
  EXPECT_EQ(active.ShownMode(), "Switched to offline");
  EXPECT_TRUE(boxes.seen.empty());
  auto* failback = active.Control<QPushButton>("ActivePage", "1009");
  ASSERT_TRUE(PumpUntil([&] { return failback->isEnabled(); }));
  active.Picture("Active", "ActivePageTakenOver");

  // Fail-back from the Active page.
  failback->click();
  ASSERT_TRUE(PumpUntil([&] { return standbyPage->HaMode() == 2 && activePage->HaMode() == 1; }, 15s))
      << active.Service().Log() << standby.Service().Log();
  EXPECT_EQ(active.ShownMode(), "Active (Production)");
  EXPECT_FALSE(failback->isEnabled());

  // After a new login both pages show what the services stored.
  ASSERT_TRUE(active.Reconnect());
  ASSERT_TRUE(standby.Reconnect());
  ASSERT_TRUE(PumpUntil([&] {
    return activePage->Record().standbyPort == linkPort && standbyPage->Record().port == linkPort &&
           TargetRow(*standbyPage) == "web-1|Connected";
  })) << TargetRow(*standbyPage).toStdString();
  EXPECT_EQ(active.Control<view_common::IpAddressEdit>("ActivePage", "1030")->text(), "127.0.0.1");
  EXPECT_EQ(active.Control<QLineEdit>("ActivePage", "1002")->text(), linkPortText);
  EXPECT_EQ(active.Control<QLineEdit>("ActivePage", "1010")->text(), kTarget);
  EXPECT_FALSE(active.Control<QCheckBox>("ActivePage", "1021")->isChecked());
  EXPECT_EQ(standby.Control<view_common::IpAddressEdit>("StandbyPage", "1030")->text(), "127.0.0.1");
  EXPECT_EQ(standby.Control<QLineEdit>("StandbyPage", "1002")->text(), linkPortText);
  ASSERT_EQ(standbyPage->Record().servers.size(), 1u);
  EXPECT_EQ(ha::FieldText(standbyPage->Record().servers[0].dnsAccount), kAccount);
  // Nobody chose a production interface on the fresh pages: the services stored none, whatever
  // interfaces the machine offered.
  EXPECT_EQ(ha::FieldText(activePage->Record().interfaceMac), "");
  EXPECT_EQ(ha::FieldText(standbyPage->Record().interfaceMac), "");
  EXPECT_EQ(active.Control<QComboBox>("ActivePage", "1000")->currentIndex(), -1);
  EXPECT_EQ(standby.Control<QComboBox>("StandbyPage", "1000")->currentIndex(), -1);
  EXPECT_TRUE(PumpUntil([&] { return connect->text() == "Disconnect" && listen->text() == "Stop"; }));

  // The target bound to the check the ICMP Ping page offers for fail-over use, and stored.
  {
    Dialogs dialogs([&](QDialog& dialog) {
      if (dialog.objectName() == "AddEventDialog") {
        auto* offered = dialog.findChild<QTreeWidget*>("1008");
        ASSERT_TRUE(PumpUntil([&] { return offered->topLevelItemCount() == 1; }));
        EXPECT_EQ(offered->topLevelItem(0)->text(0), "127.0.0.1");
        offered->setCurrentItem(offered->topLevelItem(0));
        SetEdit(dialog, "1002", "3");
        ClickOk(dialog);
        return;
      }
      auto* kinds = dialog.findChild<QComboBox*>("1018");
      ASSERT_GE(kinds->findText("ICMP Ping"), 0);
      kinds->setCurrentIndex(kinds->findText("ICMP Ping"));
      auto* events = dialog.findChild<QTreeWidget*>("1008");
      dialog.findChild<QPushButton*>("1001")->click();
      ASSERT_TRUE(PumpUntil([&] { return events->topLevelItemCount() == 1; }));
      EXPECT_EQ(events->topLevelItem(0)->text(0), "[ICMP] 127.0.0.1");
      EXPECT_EQ(events->topLevelItem(0)->text(1), "3");
      ClickOk(dialog);
    });
    targets.setCurrentItem(targets.topLevelItem(0));
    standby.Control<QPushButton>("StandbyPage", "1013")->click();
  }
  standby.Control<QPushButton>("StandbyPage", "1001")->click();
  ASSERT_TRUE(PumpUntil([&] {
    return standbyPage->Record().servers.size() == 1 && standbyPage->Record().servers[0].boundChecks.size() == 1;
  })) << standby.Service().Log();
  EXPECT_EQ(standbyPage->Record().servers[0].boundChecks[0].key, checkKey);
  EXPECT_EQ(standbyPage->Record().servers[0].boundChecks[0].threshold, 3u);
}

// The service dies under the console: the sheet says the connection ended and every page that
// showed the service's items or settings says it is not connected.
TEST(ConsoleServiceDies, ThePagesSayTheyAreNotConnected) {
  Node node(ha::HA_MODE_STANDALONE);
  ASSERT_TRUE(node.Sheet().IsConnected());
  const uint16_t port = node.Service().Port();
  ASSERT_TRUE(node.Service().Kill());
  ASSERT_TRUE(PumpUntil([&] { return !node.Sheet().IsConnected(); }));
  EXPECT_EQ(node.Sheet().ConnectionText(),
            QString("The connection to the service at 127.0.0.1 port %1 ended.").arg(port));
  for (const char* page : {"IpDetectionPage", "DdnsAccountsPage", "IcmpPingPage", "CheckLinkPage", "CheckFtpPage",
                           "CheckPop3Page", "CheckImapPage", "CheckSmtpPage", "NotificationPage", "ActivePage",
                           "StandbyPage"}) {
    auto* note = node.Control<QLabel>(page, "ServiceNote");
    ASSERT_TRUE(note);
    EXPECT_FALSE(note->isHidden()) << page;
    EXPECT_EQ(note->text(), "Not connected to the service.") << page;
  }
  EXPECT_EQ(node.Control<QComboBox>("ActivePage", "1000")->placeholderText(), "Not connected to the service.");
  EXPECT_FALSE(node.Control<QPushButton>("SetupPage", "1006")->isChecked());
  node.Picture("DDNS Accounts", "DDNSAccountsAfterTheServiceDied");
}

}  // namespace
}  // namespace velmora::tessaly
