// The Configuration and IP Detection pages on a sheet connected to a scripted peer: the exact
// requests their buttons send, and what the service's answers (also damaged ones) do to them.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QUrl>
#include <unistd.h>

#include "console/configuration/configuration_page.h"
#include "console/configuration/log_file.h"
#include "console/ipdetection/ip_detection_page.h"
#include "console/tests/dialog_driving.h"
#include "console/tests/list_rows.h"
#include "console/tests/pages_on_a_peer.h"
#include "console/tests/url_recorder.h"
#include "platform/persist/atomic_file.h"
#include "testsupport/qt/qt_application.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/qt/tab_stops.h"
#include "platform/persist/le_writer.h"
#include "protocol/wire/change_not_saved.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"

namespace velmora::tessaly {
namespace {

using wire::MSG_KIND_DATA;
using wire::ProtocolMessage;
using namespace testing;

// The box of a refused password: the first two lines as they always were, then where a new
// installation keeps its password.
const QString kPasswordErrorText =
    "There is an error with your password!\nThe password is case sensitive.\nA new installation keeps its password "
    "in etc/velmora/console-password under the service machine's root (readable by root only), until it is "
    "changed from a console.";

TEST_F(PagesOnAPeer, SaveSendsTheFiveSettingsInOrder) {
  config->findChild<QLineEdit*>("1002")->setText("5");
  config->findChild<QLineEdit*>("1010")->setText("10240");
  config->findChild<QLineEdit*>("1013")->setText("proxy.example:3128");
  config->findChild<QLineEdit*>("1016")->setText("12");
  config->findChild<QLineEdit*>("1017")->setText("3");
  config->Save();
  config->findChild<QLineEdit*>("1013")->setText("");
  config->Save();
  const auto requests = Requests(10);
  ASSERT_EQ(requests.size(), 10u);
  const std::vector<std::pair<uint16_t, Bytes>> expected = {
      {27, U32s({5})},  {15, U32s({10240})}, {23, wire::TextData("proxy.example:3128")},
      {42, U32s({12})}, {45, U32s({3})}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(requests[i].Kind(), MSG_KIND_DATA);
    EXPECT_EQ(requests[i].Code(), expected[i].first);
    EXPECT_EQ(Bytes(requests[i].Data().begin(), requests[i].Data().end()), expected[i].second) << i;
  }
  // An empty proxy travels without data.
  EXPECT_EQ(requests[7].Code(), wire::MSG_SET_PROXY);
  EXPECT_FALSE(requests[7].HasData());
}

TEST_F(PagesOnAPeer, TheRoleIsSetOrForcedOnlyWithASelection) {
  auto* role = config->findChild<QComboBox*>("1000");
  role->setCurrentIndex(-1);
  config->SetRole(kSetComputerStatus);
  role->setCurrentIndex(2);
  config->SetRole(kForceComputerStatus);
  const auto requests = Requests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Code(), wire::MSG_SET_HA_MODE);
  EXPECT_EQ(Bytes(requests[0].Data().begin(), requests[0].Data().end()), (Bytes{2, 0, 0, 0, 1, 0, 0, 0}));
}

TEST_F(PagesOnAPeer, ModeAnswersShowTheStatusAndRole) {
  auto* status = config->findChild<QLabel*>("1034");
  auto* role = config->findChild<QComboBox*>("1000");
  Answer(wire::MSG_HA_MODE, U32s({3}));
  EXPECT_EQ(status->text(), "Switched to offline");
  EXPECT_EQ(role->currentIndex(), 1);
  Answer(wire::MSG_HA_MODE, U32s({4}));
  EXPECT_EQ(status->text(), "Switched to active");
  EXPECT_EQ(role->currentIndex(), 2);
  Answer(wire::MSG_HA_MODE, U32s({7}));
  Answer(wire::MSG_HA_MODE);
  EXPECT_EQ(status->text(), "Switched to active");
  // Numbers shorter than their four bytes show 0.
  Answer(wire::MSG_RETRY_LIMIT, {9, 0});
  EXPECT_EQ(config->findChild<QLineEdit*>("1017")->text(), "0");
  Answer(wire::MSG_LOG_LIMIT, U32s({10240}));
  EXPECT_EQ(config->findChild<QLineEdit*>("1010")->text(), "10240");
}

Bytes Method(uint32_t id, const std::string& name, int32_t interval = 600) {
  records::IpDetectionMethodFields fields;
  fields.pluginId = id;
  fields.interval = interval;
  fields.settings = records::ByteString::FromBytes(Bytes{0, 0});
  if (!name.empty()) fields.name = records::ByteString::FromText(name);
  persist::LeWriter w;
  records::WriteFields(w, fields);
  return w.Take();
}

Bytes LastIp(uint32_t id, const std::string& text) {
  Bytes data = U32s({id});
  data.insert(data.end(), text.begin(), text.end());
  data.push_back(0);
  return data;
}

TEST_F(PagesOnAPeer, DetectionRowsFollowTheAnswers) {
  QTreeView& list = detection->List();
  Answer(wire::MSG_IPDET_ADD, Method(1, "Remote IP Detection"));
  Answer(wire::MSG_IPDET_ADD, Method(2, ""));  // no name: no row
  Answer(wire::MSG_IPDET_ADD, Method(3, "SNMP IP Detection"));
  ASSERT_EQ(RowCount(list), 2);
  EXPECT_EQ(Cell(list, 0, 1), "0.0.0.0");
  EXPECT_EQ(detection->MethodListText(), std::string("Remote IP Detection\t1\nSNMP IP Detection\t3\n") + '\0');
  EXPECT_EQ(sheet.MethodListText(), detection->MethodListText());

  Answer(wire::MSG_LAST_IP, LastIp(3, "198.51.100.20"));
  Answer(wire::MSG_LAST_IP, LastIp(9, "10.0.0.1"));  // unknown id
  Answer(wire::MSG_LAST_IP, LastIp(1, std::string(40, '7')));
  EXPECT_EQ(Cell(list, 1, 1), "198.51.100.20");
  EXPECT_EQ(Cell(list, 0, 1), QString(19, '7'));

  Answer(wire::MSG_IPDET_MODIFY, Method(3, "SNMP IP Detection", 1800));
  EXPECT_EQ(detection->RecordAt(1)->interval, 1800);
  Answer(wire::MSG_IPDET_DELETE, U32s({1}));
  ASSERT_EQ(RowCount(list), 1);
  EXPECT_EQ(Cell(list, 0, 0), "SNMP IP Detection");
  // The remaining row is still found by its id.
  Answer(wire::MSG_LAST_IP, LastIp(3, "198.51.100.21"));
  EXPECT_EQ(Cell(list, 0, 1), "198.51.100.21");

  // Damaged answers change nothing and harm nothing.
  Answer(wire::MSG_IPDET_ADD, {1, 2, 3});
  Answer(wire::MSG_IPDET_DELETE);
  Answer(wire::MSG_LAST_IP, {3, 0});
  Answer(wire::MSG_IPDET_MODIFY, {0xFF});
  EXPECT_EQ(RowCount(list), 1);

  Answer(wire::MSG_IFLIST, {'l', 'o', '\t', '0', '0'});
  ASSERT_TRUE(detection->InterfaceList());
  sheet.DisconnectService();
  EXPECT_EQ(RowCount(list), 0);
  EXPECT_FALSE(detection->InterfaceList());
  EXPECT_EQ(detection->MethodListText(), "");
}

TEST_F(PagesOnAPeer, CheckIpShowsTheEmptyAddressAndAsksTheService) {
  Answer(wire::MSG_IPDET_ADD, Method(1, "Remote IP Detection"));
  Answer(wire::MSG_LAST_IP, LastIp(1, "203.0.113.5"));
  QTreeView& list = detection->List();
  SelectRow(list, 0);
  detection->CheckIp();
  EXPECT_EQ(Cell(list, 0, 1), "0.0.0.0");
  const auto requests = Requests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Code(), wire::MSG_IPDET_RUN);
  EXPECT_EQ(Bytes(requests[0].Data().begin(), requests[0].Data().end()), U32s({1}));
}

// The sheet opens within the screen's available area (the test's screen is narrower than the
// thirteen tabs): the tabs that do not fit scroll, and each is shown whole when chosen.
TEST_F(PagesOnAPeer, EveryTabIsReachableOnTheTestScreen) {
  sheet.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
  EXPECT_TRUE(sheet.screen()->availableGeometry().contains(sheet.frameGeometry()));
  QTabBar* bar = sheet.Tabs().tabBar();
  ASSERT_EQ(bar->count(), 13);
  EXPECT_TRUE(bar->usesScrollButtons());
  for (int i = 0; i < bar->count(); ++i) {
    sheet.Tabs().setCurrentIndex(i);
    velmora::testing::ProcessEvents();
    EXPECT_GE(bar->tabRect(i).left(), 0) << bar->tabText(i).toStdString();
    EXPECT_LE(bar->tabRect(i).right(), bar->width()) << bar->tabText(i).toStdString();
    EXPECT_EQ(bar->tabText(i), sheet.Tabs().tabText(i));
  }
  sheet.Tabs().setCurrentIndex(0);
  EXPECT_FALSE(velmora::testing::SaveScreenshot(&sheet, "SheetAtDefaultSize").empty());
}

// The sheet opens with the focus on the Setup page's first control. From the tab bar, Tab goes
// through the chosen page's controls in the order they stand, then OK, Cancel and "Version...",
// and back to the tab bar; on every page.
TEST_F(PagesOnAPeer, TabGoesThroughEachPageInTheOrderItsControlsStand) {
  ASSERT_TRUE(velmora::testing::ShowActive(&sheet));
  EXPECT_EQ(velmora::testing::FocusedControl(), sheet.findChild<QWidget*>("SetupPage")->findChild<QWidget*>("1000"));
  QTabBar* bar = sheet.Tabs().tabBar();
  QWidget* bottom = sheet.findChild<QWidget*>("OK")->parentWidget();
  for (int i = 0; i < sheet.Tabs().count(); ++i) {
    SCOPED_TRACE(sheet.Tabs().tabText(i).toStdString());
    sheet.Tabs().setCurrentIndex(i);
    bar->setFocus();
    velmora::testing::ProcessEvents();
    std::vector<QWidget*> expected{bar};
    for (QWidget* area : {sheet.Tabs().currentWidget(), bottom}) {
      const auto controls = velmora::testing::ControlsAsTheyStand(area);
      expected.insert(expected.end(), controls.begin(), controls.end());
    }
    const auto stops = velmora::testing::TabStops();
    EXPECT_EQ(velmora::testing::Ids(stops).join(' ').toStdString(),
              velmora::testing::Ids(expected).join(' ').toStdString());
    EXPECT_EQ(stops, expected);
  }
  // The events come before the methods, as they stand on the Notification page.
  sheet.Tabs().setCurrentWidget(sheet.findChild<QWidget*>("NotificationPage"));
  bar->setFocus();
  EXPECT_EQ(velmora::testing::Ids(velmora::testing::TabStops()),
            (QStringList{"qt_tabwidget_tabbar", "1008", "1001", "1015", "1004", "1009", "1012", "OK", "Cancel",
                         "Version"}));
}

// A log text, a version answer or a password answer that the console did not ask for opens no
// file and no box; the ones it asked for do, once each.
TEST_F(PagesOnAPeer, AnswersActOnlyWhenTheConsoleAskedForThem) {
  UrlRecorder opened;
  Boxes boxes;
  ::unlink(LogFilePath().toLocal8Bit().constData());
  for (int i = 0; i < 3000; ++i) {
    Answer(wire::MSG_LOG_TEXT, Bytes{'x', '\n'});
    sheet.HandleServiceMessage(ProtocolMessage(wire::MSG_KIND_ANSWER, wire::MSG_VERSION_CURRENT));
    Answer(wire::MSG_PASSWORD_CHANGED);
  }
  EXPECT_TRUE(opened.Urls().empty());
  EXPECT_TRUE(boxes.seen.empty());
  EXPECT_FALSE(persist::ReadTextFile(LogFilePath().toStdString()));

  // "Open log file": the text that answers it is written with CR LF and opened.
  config->findChild<QPushButton*>("1009")->click();
  ASSERT_EQ(Requests(1).at(0).Code(), wire::MSG_GET_LOG);
  Answer(wire::MSG_LOG_TEXT, Bytes{'o', 'n', 'e', '\n', 't', 'w', 'o'});
  Answer(wire::MSG_LOG_TEXT, Bytes{'l', 'a', 't', 'e', 'r'});  // no second request: dropped
  ASSERT_EQ(opened.Urls().size(), 1u);
  EXPECT_EQ(opened.Urls()[0].toLocalFile(), LogFilePath());
  EXPECT_EQ(persist::ReadTextFile(LogFilePath().toStdString()), "one\r\ntwo");

  // "Check version now!": each answer the service can give has its box, for one request each.
  const struct {
    uint16_t code;
    const char* text;
  } versions[] = {
      {wire::MSG_VERSION_CURRENT, "There is not any new version available for download."},
      {wire::MSG_VERSION_NEWER, "There is a new version available for download at https://www.orrwick.example/"},
      {wire::MSG_VERSION_NOT_CONFIGURED,
       "No version server is configured: the service cannot check for a new version."},
      {wire::MSG_VERSION_CHECK_FAILED,
       "The check for a new version failed: the version server did not tell the current version."},
  };
  for (const auto& v : versions) {
    boxes.seen.clear();
    config->findChild<QPushButton*>("1004")->click();
    ASSERT_EQ(Requests(1).at(0).Code(), wire::MSG_CHECK_VERSION);
    sheet.HandleServiceMessage(ProtocolMessage(wire::MSG_KIND_ANSWER, v.code));
    sheet.HandleServiceMessage(ProtocolMessage(wire::MSG_KIND_ANSWER, v.code));
    ASSERT_EQ(boxes.seen.size(), 1u) << v.text;
    EXPECT_EQ(boxes.seen[0].text, v.text);
    EXPECT_EQ(boxes.seen[0].caption, "Information");
    EXPECT_EQ(boxes.seen[0].icon, view_common::BoxIcon::kExclamation);
  }
}

// Without a program for text files the log is saved all the same, and a box says where.
TEST_F(PagesOnAPeer, ALogThatNoProgramOpensIsNamedInABox) {
  Boxes boxes;
  config->findChild<QPushButton*>("1009")->click();
  Requests(1);
  Answer(wire::MSG_LOG_TEXT, Bytes{'l', 'o', 'g'});
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text,
            QString("No program is set up to open text files. The log was saved as %1.").arg(LogFilePath()));
  EXPECT_EQ(persist::ReadTextFile(LogFilePath().toStdString()), "log");
}

// A refused login or password change ends the connection with the sheet's box, only in answer
// to one.
TEST_F(PagesOnAPeer, ARefusedPasswordChangeEndsTheConnectionWithTheBox) {
  Boxes boxes;
  Dialogs dialogs([](QDialog& dialog) {
    SetEdit(dialog, "1002", "");
    SetEdit(dialog, "1010", "new");
    SetEdit(dialog, "1011", "new");
    ClickOk(dialog);
  });
  sheet.findChild<QWidget*>("SetupPage")->findChild<QPushButton*>("1004")->click();
  ASSERT_EQ(Requests(1).at(0).Code(), wire::MSG_CHANGE_PASSWORD);
  sheet.HandleServiceMessage(ProtocolMessage(wire::MSG_KIND_ANSWER, wire::MSG_LOGIN_FAILED));
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, kPasswordErrorText);
  EXPECT_EQ(boxes.seen[0].caption, "Password error");
  EXPECT_EQ(boxes.seen[0].icon, view_common::BoxIcon::kStop);
  EXPECT_FALSE(sheet.IsConnected());
}

// An empty new password is refused by the dialog itself, with a box naming the field: nothing
// leaves, and the connection stays.
TEST_F(PagesOnAPeer, AnEmptyNewPasswordIsRefusedByTheDialogAndNothingIsSent) {
  Boxes boxes;
  bool stayedOpen = false;
  Dialogs dialogs([&](QDialog& dialog) {
    SetEdit(dialog, "1002", "");
    SetEdit(dialog, "1010", "");
    SetEdit(dialog, "1011", "");
    ClickOk(dialog);
    stayedOpen = dialog.isVisible();
    EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QLineEdit*>("1010"));
    dialog.reject();
  });
  sheet.findChild<QWidget*>("SetupPage")->findChild<QPushButton*>("1004")->click();
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, "\"New password:\" is empty: type the new password.");
  EXPECT_EQ(boxes.seen[0].caption, "Change password");
  EXPECT_EQ(boxes.seen[0].icon, view_common::BoxIcon::kExclamation);
  sheet.SendRecord(ProtocolMessage(MSG_KIND_DATA, wire::MSG_GET_VERSION));
  EXPECT_EQ(Requests(1).at(0).Code(), wire::MSG_GET_VERSION);
  EXPECT_TRUE(sheet.IsConnected());
}

// A change the service could not save is shown in a box naming the change and the service's
// reason, once for each change the console sent, and the connection stays; such an answer
// unasked, naming another request, or after the change was answered as saved, shows nothing.
TEST_F(PagesOnAPeer, AChangeTheServiceCouldNotSaveIsShownOnceForEachChangeSent) {
  Boxes boxes;
  const std::string reason = "cannot write /srv/Data/icmp.mon: No space left on device";
  // The box comes once the answers read with it are handled.
  auto notSaved = [&](uint16_t request, const std::string& why) {
    sheet.HandleServiceMessage(wire::ChangeNotSavedAnswer(request, why));
    Pump(std::chrono::milliseconds(1));
  };
  for (int i = 0; i < 1000; ++i) notSaved(wire::MSG_ICMP_ADD, reason);
  for (int i = 0; i < 10; ++i) notSaved(wire::MSG_SET_RETRY_LIMIT, reason);
  EXPECT_TRUE(boxes.seen.empty());

  const struct {
    uint16_t request;
    const char* change;
  } cases[] = {
      {wire::MSG_ICMP_ADD, "the new ICMP ping check"},
      {wire::MSG_DDNS_MODIFY, "the changed DDNS account"},
      {wire::MSG_SMTP_DELETE, "the deletion of the SMTP check"},
      {wire::MSG_SET_STANDBY, "the standby settings"},
      {wire::MSG_CHANGE_PASSWORD, "the new password"},
      {wire::MSG_SET_LOG_LIMIT, "the new log size limit"},
      {wire::MSG_SET_VERSION_CHECK_DAYS, "the new version-check interval"},
      {wire::MSG_SET_FORCED_UPDATE_DAYS, "the new forced-update interval"},
      {wire::MSG_SET_RETRY_LIMIT, "the new retry limit"},
      {wire::MSG_SET_PROXY, "the new proxy"},
      {wire::MSG_SET_EVENT_MASK, "the new selection of notification events"},
      {wire::MSG_SET_HA_MODE, "the new computer status"},
  };
  for (const auto& c : cases) {
    boxes.seen.clear();
    const ProtocolMessage request(MSG_KIND_DATA, c.request, Bytes{1, 0, 0, 0});
    sheet.SendRecord(&request);
    ASSERT_EQ(Requests(1).at(0).Code(), c.request);
    notSaved(c.request == wire::MSG_ICMP_ADD ? wire::MSG_ICMP_DELETE : wire::MSG_ICMP_ADD, reason);
    notSaved(c.request, reason);
    notSaved(c.request, reason);  // one change, one box
    ASSERT_EQ(boxes.seen.size(), 1u) << c.change;
    EXPECT_EQ(boxes.seen[0].text,
              QString("The service could not save %1, so the change was not made:\n").arg(c.change) +
                  QString::fromStdString(reason));
    EXPECT_EQ(boxes.seen[0].caption, "Change not saved");
    EXPECT_EQ(boxes.seen[0].icon, view_common::BoxIcon::kStop);
    EXPECT_TRUE(sheet.IsConnected());
  }

  // Answered as saved: a later failure answer for it is not believed.
  boxes.seen.clear();
  const ProtocolMessage modify(MSG_KIND_DATA, wire::MSG_ICMP_MODIFY, Bytes{1, 0, 0, 0});
  const ProtocolMessage mode(MSG_KIND_DATA, wire::MSG_SET_HA_MODE, Bytes{1, 0, 0, 0, 0, 0, 0, 0});
  sheet.SendRecord(&modify);
  sheet.SendRecord(&mode);
  Requests(2);
  Answer(wire::MSG_ICMP_MODIFY, Bytes{1, 0, 0, 0});
  Answer(wire::MSG_HA_MODE, U32s({1}));  // the mode's change is answered with the mode in force
  notSaved(wire::MSG_ICMP_MODIFY, reason);
  notSaved(wire::MSG_SET_HA_MODE, reason);
  EXPECT_TRUE(boxes.seen.empty());
}

// The Configuration page's Save sends five settings; when the service could not write them, the
// five answers that say so come together and make one box naming each, per reason.
TEST_F(PagesOnAPeer, SettingsNotSavedTogetherAreShownInOneBox) {
  Boxes boxes;
  config->findChild<QLineEdit*>("1010")->setText("20000");
  config->Save();
  ASSERT_EQ(Requests(5).size(), 5u);
  const std::string full = "cannot write /srv/Data/Conf.dat: No space left on device";
  for (const uint16_t request : {wire::MSG_SET_VERSION_CHECK_DAYS, wire::MSG_SET_LOG_LIMIT, wire::MSG_SET_PROXY,
                                 wire::MSG_SET_FORCED_UPDATE_DAYS}) {
    sheet.HandleServiceMessage(wire::ChangeNotSavedAnswer(request, full));
  }
  sheet.HandleServiceMessage(wire::ChangeNotSavedAnswer(wire::MSG_SET_RETRY_LIMIT, "other"));
  EXPECT_TRUE(boxes.seen.empty()) << "not before the answers read with them are handled";
  ASSERT_TRUE(PumpUntil([&] { return boxes.seen.size() == 2; }));
  Pump(std::chrono::milliseconds(20));
  ASSERT_EQ(boxes.seen.size(), 2u);
  EXPECT_EQ(boxes.seen[0].text,
            QString("The service could not save the new version-check interval, the new log size limit, the new "
                    "proxy and the new forced-update interval, so the changes were not made:\n") +
                QString::fromStdString(full));
  EXPECT_EQ(boxes.seen[1].text,
            QString("The service could not save the new retry limit, so the change was not made:\nother"));
  EXPECT_EQ(boxes.seen[0].caption, "Change not saved");
}

}  // namespace
}  // namespace velmora::tessaly
