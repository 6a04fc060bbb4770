// One console and two real velmora services under two machine roots: the console logs in to the
// first, which holds an item on every list, its own settings and the Computer ID "nodeA"; then
// the administrator connects the same console to a fresh second service through the Setup page.
// From the disconnection on no page shows anything of the first service, on the second every page
// shows exactly what a console that only ever saw the second shows, and Save on its Active page
// stores nothing of the first. Pictures of every page on each service for review.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "console/configuration/configuration_page.h"
#include "console/ha/active_page.h"
#include "console/ha/production_interfaces.h"
#include "console/status/item_list_page.h"
#include "console/tests/console_fixture.h"
#include "console/tests/dialog_driving.h"
#include "console/tests/event_pump.h"
#include "console/tests/filled_lists.h"
#include "console/tests/shown_state.h"
#include "platform/persist/atomic_file.h"
#include "plugins/view_common/ip_address_edit.h"
#include "protocol/ha/ha_records.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/ipv4.h"
#include "testsupport/provider_server/provider_server.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/temp_root.h"

namespace velmora::tessaly {
namespace {

using namespace testing;
using velmora::testing::Ipv4;
using velmora::testing::TempMachineRoot;
using velmora::testing::VelmoraUnderTest;

constexpr const char* kFirstId = "nodeA";
constexpr const char* kFirstStandby = "127.0.0.9";

// Texts the first service's settings and items put on the pages (the settings the test saves,
// then FillLists with its proxy).
QStringList FirstServiceTexts(const velmora::testing::ProviderServer& provider) {
  return {kFirstId,
          kFirstStandby,
          "42602",
          "20001",
          "Remote IP Detection",
          "office.example.invalid",
          "/status.html",
          "office-gateway",
          "E-mail notification (SMTP)",
          QString::fromStdString(provider.ProxySetting())};
}

// The Setup page is the console's own (its saved connections and password), the log's current
// size grows with every login: both differ between two consoles of one service.
const QStringList kNotTheServices = {"SetupPage", "1011"};

// Waits until every page shows what the service sent after the login: the lists, the settings of
// the Active and Standby pages and the Configuration page's numbers.
bool WaitForEveryAnswer(ConsoleSheet& sheet) {
  return PumpUntil([&] {
    for (int i = 0; i < sheet.Tabs().count(); ++i) {
      const auto* list = dynamic_cast<const ItemListPage*>(sheet.Tabs().widget(i));
      if (list && list->WaitingForList()) return false;
    }
    for (const char* page : {"ActivePage", "StandbyPage"}) {
      if (!Find<QLabel>(sheet, page, "ServiceNote")->isHidden() ||
          Find<QComboBox>(sheet, page, "1000")->placeholderText() == kWaitingForInterfaces) {
        return false;
      }
    }
    return Find<QLineEdit>(sheet, "ConfigurationPage", "1010")->text() != "0";
  }, std::chrono::seconds(20));
}

void Pictures(ConsoleSheet& sheet, const std::string& prefix) {
  for (int i = 0; i < sheet.Tabs().count(); ++i) {
    sheet.Tabs().setCurrentIndex(i);
    QString name = sheet.Tabs().tabText(i);
    name.remove(' ');
    EXPECT_FALSE(velmora::testing::SaveScreenshot(&sheet, prefix + name.toStdString()).empty());
  }
}

// The first service's own settings, saved through its pages: the Active page's standby and
// Computer ID, the Configuration page's log size limit.
void SaveFirstServiceSettings(ConsoleSheet& sheet) {
  auto* active = sheet.findChild<ActivePage*>("ActivePage");
  Find<view_common::IpAddressEdit>(sheet, "ActivePage", "1030")->setText(kFirstStandby);
  Find<QLineEdit>(sheet, "ActivePage", "1002")->setText("42602");
  Find<QCheckBox>(sheet, "ActivePage", "1021")->setChecked(false);
  Find<QLineEdit>(sheet, "ActivePage", "1010")->setText(kFirstId);
  active->Save();
  ASSERT_TRUE(PumpUntil([&] { return ha::FieldText(active->Record().computerId) == kFirstId; }));
  Find<QLineEdit>(sheet, "ConfigurationPage", "1010")->setText("20001");
  sheet.findChild<ConfigurationPage*>("ConfigurationPage")->Save();
}

TEST(OneConsoleTwoServices, TheSecondServiceShowsNothingOfTheFirstAndSaveStoresNothingOfIt) {
  Boxes boxes;
  velmora::testing::ProviderServer provider;
  ServeAddressPage(provider);
  const QStringList kFirstServiceTexts = FirstServiceTexts(provider);
  // Each service starts while its own machine root is the one in force.
  TempMachineRoot firstRoot;
  VelmoraUnderTest first(firstRoot);
  ASSERT_TRUE(first.Start()) << first.Log();
  TempMachineRoot secondRoot;
  VelmoraUnderTest second(secondRoot);
  ASSERT_TRUE(second.Start()) << second.Log();
  const std::string settings = firstRoot.path() + "/tessaly.reg";
  ASSERT_TRUE(WriteConsoleSettings(settings, first.Port(), first.Password()));

  auto sheet = OpenConsole(settings);
  ASSERT_TRUE(WaitLoggedIn(*sheet));
  // The Configuration page's Save sends the proxy it shows: the lists' proxy comes after it.
  ASSERT_NO_FATAL_FAILURE(SaveFirstServiceSettings(*sheet));
  FillLists(*sheet, provider);
  // A new login shows all of it, as the first service stored it.
  auto* connect = Find<QPushButton>(*sheet, "SetupPage", "1006");
  connect->click();
  ASSERT_FALSE(sheet->IsConnected());
  connect->click();
  ASSERT_TRUE(WaitLoggedIn(*sheet));
  ASSERT_TRUE(WaitForEveryAnswer(*sheet));
  ASSERT_TRUE(PumpUntil([&] {
    return TextsShown(ShownBySheet(*sheet), kFirstServiceTexts).size() >= kFirstServiceTexts.size();
  })) << TextsShown(ShownBySheet(*sheet), kFirstServiceTexts).join('\n').toStdString();
  EXPECT_EQ(Find<QLineEdit>(*sheet, "ActivePage", "1010")->text(), kFirstId);
  Pictures(*sheet, "TwoServices-First-");

  // Disconnected: nothing of the first service is left, before any other service answers.
  connect->click();
  ASSERT_FALSE(sheet->IsConnected());
  EXPECT_EQ(TextsShown(ShownBySheet(*sheet, kNotTheServices), kFirstServiceTexts).join('\n').toStdString(), "");
  Pictures(*sheet, "TwoServices-Disconnected-");

  // The second service, added on the Setup page and chosen, with its own password.
  {
    Dialogs dialogs([&](QDialog& dialog) {
      SetEdit(dialog, "1002", "127.0.0.1");
      SetEdit(dialog, "1010", QString::number(second.Port()));
      ClickOk(dialog);
    });
    Find<QPushButton>(*sheet, "SetupPage", "1001")->click();
  }
  Find<QLineEdit>(*sheet, "SetupPage", "1002")->setText(QString::fromStdString(second.Password()));
  connect->click();
  ASSERT_TRUE(PumpUntil([&] { return sheet->ConnectionText().contains(QString::number(second.Port())); }));
  ASSERT_TRUE(WaitForEveryAnswer(*sheet));
  ASSERT_TRUE(PumpUntil([&] { return sheet->VersionInfo().OsRecord()[0] != 0; }));
  const QStringList shownOnSecond = ShownBySheet(*sheet, kNotTheServices);
  EXPECT_EQ(TextsShown(shownOnSecond, kFirstServiceTexts).join('\n').toStdString(), "");
  Pictures(*sheet, "TwoServices-Second-");

  // Every page shows what a console that only ever saw the second service shows.
  {
    const std::string onlySecond = secondRoot.path() + "/tessaly.reg";
    ASSERT_TRUE(WriteConsoleSettings(onlySecond, second.Port(), second.Password()));
    auto other = OpenConsole(onlySecond);
    ASSERT_TRUE(WaitLoggedIn(*other));
    ASSERT_TRUE(WaitForEveryAnswer(*other));
    ASSERT_TRUE(PumpUntil([&] { return other->VersionInfo().OsRecord()[0] != 0; }));
    EXPECT_EQ(ShownBySheet(*sheet, kNotTheServices).join('\n').toStdString(),
              ShownBySheet(*other, kNotTheServices).join('\n').toStdString());
  }

  // Save on the second service's Active page stores no Computer ID of the first.
  auto* active = sheet->findChild<ActivePage*>("ActivePage");
  Find<view_common::IpAddressEdit>(*sheet, "ActivePage", "1030")->setText("127.0.0.1");
  active->Save();
  std::optional<std::vector<uint8_t>> stored;
  ASSERT_TRUE(PumpUntil([&] {
    stored = persist::ReadFile(secondRoot.DataFolder() + "Activ.dat");
    return stored.has_value();
  })) << second.Log();
  EXPECT_EQ(ha::ReadActive(*stored).standbyAddress, Ipv4("127.0.0.1"));
  EXPECT_EQ(ha::FieldText(ha::ReadActive(*stored).computerId), "");
  EXPECT_EQ(ha::FieldText(active->Record().computerId), "");
  EXPECT_TRUE(boxes.seen.empty()) << boxes.seen[0].text.toStdString();
}

}  // namespace
}  // namespace velmora::tessaly
