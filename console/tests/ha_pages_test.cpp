// The Active and Standby pages and the target dialogs on a sheet connected to a scripted peer:
// the exact requests their buttons send, and what the service's answers (also damaged ones) do
// to them. The accounts and checks that the target dialogs offer come from stand-in pages.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "console/ha/active_page.h"
#include "console/ha/standby_page.h"
#include "console/ha/target_config_dialog.h"
#include "console/tests/dialog_driving.h"
#include "console/tests/pages_on_a_peer.h"
#include "plugins/view_common/ip_address_edit.h"
#include "platform/persist/le_writer.h"
#include "protocol/wire/message_data.h"
#include "testsupport/ipv4.h"
#include "testsupport/qt/screenshot.h"

namespace velmora::tessaly {
namespace {

using namespace testing;
using wire::ProtocolMessage;
using wire::U32Data;
using ha::MakeField;
using velmora::testing::Ipv4;
using view_common::BoxAnswer;
using view_common::BoxButtons;
using view_common::BoxIcon;
using view_common::BoxRequest;
using view_common::IpAddressEdit;

constexpr const char* kInterfaces = "[ETHERNET] eth0\t5254000A0B0C\n[LOOPBACK] lo\t00\n\n[ETHERNET] Eth1\t0011AABBCCDD";

// A page that offers fixed entries to the dialogs.
class EntriesPage : public PageReceiver {
 public:
  virtual ~EntriesPage() = default;
  void OnAnswer(PageMessage, const ProtocolMessage&) override {}
  std::vector<PageEntry> Entries() const override { return entries; }
  std::vector<PageEntry> entries;
};

Bytes ActiveBytes(const ha::ActiveFields& fields) {
  persist::LeWriter w;
  ha::WriteActive(w, fields);
  return w.Take();
}

Bytes StandbyBytes(const ha::StandbyFields& fields) {
  persist::LeWriter w;
  ha::WriteStandby(w, fields);
  return w.Take();
}

Bytes TargetState(uint8_t connected, const std::string& name) {
  persist::LeWriter w;
  w.WriteU8(connected);
  w.WriteU32(static_cast<uint32_t>(name.size()));
  w.WriteRaw(name.data(), name.size());
  return w.Take();
}

ha::MonitoredServer Target(const std::string& name, uint32_t procedure = ha::FAILOVER_DNS) {
  ha::MonitoredServer target;
  target.name = MakeField<128>(name);
  target.procedure = procedure;
  return target;
}

Bytes Text(const char* text) { return Bytes(text, text + std::strlen(text)); }

QStringList ComboItems(const QComboBox& combo) {
  QStringList items;
  for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i) + "|" + combo.itemData(i).toString();
  return items;
}

QStringList Rows(const QTreeWidget& list) {
  QStringList rows;
  for (int i = 0; i < list.topLevelItemCount(); ++i) {
    rows << list.topLevelItem(i)->text(0) + "|" + list.topLevelItem(i)->text(1);
  }
  return rows;
}

void Select(QTreeWidget& list, int row) {
  list.setCurrentItem(list.topLevelItem(row));
  list.topLevelItem(row)->setSelected(true);
}

class HaPages : public PagesOnAPeer {
 protected:
  void BeforePages() override {
    accounts.entries = {{"home", 0, 0}, {"office", 0, 0}};
    ftp.entries = {{"ftp.example", 0x1111, 5}, {"files.example", 0x2222, 10}};
    sheet.RegisterPage(kDdnsAccountsPage, &accounts);
    sheet.RegisterPage(kCheckFtpPage, &ftp);
  }
  void SetUp() override {
    PagesOnAPeer::SetUp();
    active = sheet.findChild<ActivePage*>("ActivePage");
    standby = sheet.findChild<StandbyPage*>("StandbyPage");
    ASSERT_TRUE(active && standby);
  }
  // The next request: with a harmless sentinel sent after whatever the test did, a request that
  // was not sent shows as the sentinel.
  ProtocolMessage NextAfter(const std::function<void()>& action) {
    action();
    sheet.SendRecord(ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_GET_VERSION));
    const auto got = Requests(1);
    return got.empty() ? ProtocolMessage() : got.front();
  }
  template <typename T>
  T* On(QWidget* page, const char* id) {
    T* widget = page->findChild<T*>(id);
    EXPECT_TRUE(widget) << id;
    return widget;
  }

  EntriesPage accounts;
  EntriesPage ftp;
  ActivePage* active = nullptr;
  StandbyPage* standby = nullptr;
};

TEST_F(HaPages, ActiveSettingsAreShownAndTheSavedInterfaceSelectedFromTheEthernetLines) {
  ha::ActiveFields fields;
  fields.standbyAddress = Ipv4("10.0.0.2");
  fields.standbyPort = 43001;
  fields.shutdownAtFailover = 1;
  fields.computerId = MakeField<128>("web-1");
  fields.interfaceMac = MakeField<64>("0011AABBCCDD");
  auto* waiting = On<QLabel>(active, "ServiceNote");
  EXPECT_FALSE(waiting->isHidden());
  EXPECT_EQ(waiting->text(), "Waiting for the service's settings...");
  const auto request = NextAfter([&] { Answer(wire::MSG_ACTIVE_SETTINGS, ActiveBytes(fields)); });
  EXPECT_EQ(request.Code(), wire::MSG_GET_IFLIST_ACTIVE);
  EXPECT_TRUE(waiting->isHidden());
  EXPECT_EQ(On<IpAddressEdit>(active, "1030")->text(), "10.0.0.2");
  EXPECT_EQ(On<QLineEdit>(active, "1002")->text(), "43001");
  EXPECT_TRUE(On<QCheckBox>(active, "1003")->isChecked());
  EXPECT_FALSE(On<QCheckBox>(active, "1006")->isChecked());
  EXPECT_EQ(On<QLineEdit>(active, "1010")->text(), "web-1");

  Answer(wire::MSG_IFLIST_ACTIVE, Text(kInterfaces));
  auto* combo = On<QComboBox>(active, "1000");
  EXPECT_EQ(ComboItems(*combo), (QStringList{"[ETHERNET] eth0|5254000A0B0C", "[ETHERNET] Eth1|0011AABBCCDD"}));
  EXPECT_EQ(combo->currentText(), "[ETHERNET] Eth1");

  // Settings without data keep the record and still ask for the interfaces.
  EXPECT_EQ(NextAfter([&] { Answer(wire::MSG_ACTIVE_SETTINGS); }).Code(), wire::MSG_GET_IFLIST_ACTIVE);
  EXPECT_EQ(active->Record(), fields);
  // Without Ethernet lines the combo stays empty and Save keeps the record's interface.
  Answer(wire::MSG_IFLIST_ACTIVE, Text("[LOOPBACK] lo\t00"));
  EXPECT_EQ(combo->count(), 0);
  const auto saved = NextAfter([&] { On<QPushButton>(active, "1001")->click(); });
  ASSERT_EQ(saved.Code(), wire::MSG_SET_ACTIVE);
  EXPECT_EQ(ha::ReadActive(saved.Data()).interfaceMac, fields.interfaceMac);
}

TEST_F(HaPages, ActiveSaveSendsTheRecordOrNothing) {
  auto* address = On<IpAddressEdit>(active, "1030");
  auto* port = On<QLineEdit>(active, "1002");
  auto* useName = On<QCheckBox>(active, "1021");
  auto* id = On<QLineEdit>(active, "1010");
  auto* save = On<QPushButton>(active, "1001");
  Answer(wire::MSG_IFLIST_ACTIVE, Text(kInterfaces));

  // Without an address, or with port 0 or none, nothing leaves.
  address->clear();
  EXPECT_EQ(NextAfter([&] { save->click(); }).Code(), wire::MSG_GET_VERSION);
  address->setText("192.168.1.20");
  for (const char* text : {"0", ""}) {
    port->setText(text);
    EXPECT_EQ(NextAfter([&] { save->click(); }).Code(), wire::MSG_GET_VERSION) << text;
  }

  port->setText("42600");
  On<QCheckBox>(active, "1006")->setChecked(true);
  id->setText("ignored");
  useName->setChecked(true);
  const auto byName = NextAfter([&] { save->click(); });
  ASSERT_EQ(byName.Code(), wire::MSG_SET_ACTIVE);
  ha::ActiveFields expected;
  expected.standbyAddress = Ipv4("192.168.1.20");
  expected.standbyPort = 42600;
  expected.connectAtStartup = 1;
  expected.useComputerName = 1;
  // Nobody chose an interface: none is stored, as in a fresh record.
  EXPECT_EQ(On<QComboBox>(active, "1000")->currentIndex(), -1);
  EXPECT_EQ(Bytes(byName.Data().begin(), byName.Data().end()), ActiveBytes(expected));

  useName->setChecked(false);
  id->clear();
  On<QComboBox>(active, "1000")->setCurrentIndex(1);  // the administrator's choice
  const auto empty = NextAfter([&] { save->click(); });
  expected.useComputerName = 0;
  expected.interfaceMac = MakeField<64>("0011AABBCCDD");
  EXPECT_EQ(Bytes(empty.Data().begin(), empty.Data().end()), ActiveBytes(expected));

  // A half-typed address is named in a box, and nothing leaves.
  Boxes boxes;
  for (const char* text : {"192.168.1", "192.168.1.300"}) {
    address->setText(text);
    EXPECT_EQ(NextAfter([&] { save->click(); }).Code(), wire::MSG_GET_VERSION) << text;
  }
  ASSERT_EQ(boxes.seen.size(), 2u);
  EXPECT_EQ(boxes.seen[0].text, "\"192.168.1\" in \"Connect to:\" is not a complete address: type four numbers "
                                "from 0 to 255, separated by dots.");
  EXPECT_TRUE(boxes.seen[1].text.startsWith("\"192.168.1.300\""));
}

// The ids of a page's controls in the order Tab takes them, from `start` round the chain.
QStringList TabOrder(QWidget* page, QWidget* start) {
  QStringList ids;
  QWidget* widget = start;
  do {
    if ((widget == start || page->isAncestorOf(widget)) && (widget->focusPolicy() & Qt::TabFocus) &&
        !widget->objectName().isEmpty() && !widget->objectName().startsWith("qt_")) {
      ids << widget->objectName();
    }
    widget = widget->nextInFocusChain();
  } while (widget != start);
  return ids;
}

TEST_F(HaPages, TabGoesThroughTheControlsInTheOrderTheyStandOnThePage) {
  EXPECT_EQ(TabOrder(active, On<QWidget>(active, "1030")),
            (QStringList{"1030", "1002", "1003", "1006", "1021", "1010", "1000", "1001", "1022", "1009"}));
  EXPECT_EQ(TabOrder(standby, On<QWidget>(standby, "1030")),
            (QStringList{"1030", "1002", "1008", "1009", "1012", "1013", "1014", "1003", "1006", "1000", "1001",
                         "1021"}));
}

TEST_F(HaPages, ActiveConnectFollowsTheLinkStateAndFailbackNeedsLinkAndOfflineMode) {
  auto* button = On<QPushButton>(active, "1022");
  auto* save = On<QPushButton>(active, "1001");
  auto* failback = On<QPushButton>(active, "1009");
  EXPECT_FALSE(failback->isEnabled());

  const auto connectRequest = NextAfter([&] { button->click(); });
  EXPECT_EQ(connectRequest.Code(), wire::MSG_ACTIVE_LINK);
  EXPECT_EQ(wire::ReadU32Data(connectRequest), 1u);
  EXPECT_EQ(button->text(), "Disconect");
  Answer(wire::MSG_ACTIVE_LINK_STATE, U32Data(1));
  EXPECT_EQ(button->text(), "Disconnect");
  EXPECT_TRUE(button->isChecked());
  EXPECT_FALSE(save->isEnabled());

  const struct {
    uint32_t link;
    uint32_t mode;
    bool enabled;
  } kCases[] = {{1, 3, true}, {1, 2, false}, {0, 3, false}, {1, 0x103, true}, {1, 1, false}};
  for (const auto& c : kCases) {
    Answer(wire::MSG_HA_MODE, U32Data(c.mode));
    Answer(wire::MSG_ACTIVE_LINK_STATE, U32Data(c.link));
    EXPECT_EQ(failback->isEnabled(), c.enabled) << c.link << " " << c.mode;
  }
  EXPECT_EQ(button->text(), "Disconnect");
  Answer(wire::MSG_ACTIVE_LINK_STATE, U32Data(7));  // changes the stored state only
  EXPECT_EQ(button->text(), "Disconnect");
  EXPECT_EQ(active->LinkState(), 7);
  Answer(wire::MSG_HA_MODE, U32Data(3));
  Answer(wire::MSG_ACTIVE_LINK_STATE, U32Data(1));
  EXPECT_EQ(NextAfter([&] { failback->click(); }).Code(), wire::MSG_FAILBACK);

  // A failed connect: the service reports 0 and the button returns to "Connect".
  const auto goodbye = NextAfter([&] { button->click(); });
  EXPECT_EQ(wire::ReadU32Data(goodbye), 0u);
  Answer(wire::MSG_ACTIVE_LINK_STATE, U32Data(0));
  EXPECT_EQ(button->text(), "Connect");
  EXPECT_FALSE(button->isChecked());
  EXPECT_TRUE(save->isEnabled());
  EXPECT_FALSE(failback->isEnabled());
}

TEST_F(HaPages, StandbyTargetsAskTheirStatesAndFollowTheAnswers) {
  ha::StandbyFields fields;
  fields.port = 43002;
  fields.listenAddress = Ipv4("127.0.0.1");
  fields.updateAllDns = 1;
  fields.servers = {Target("web-1"), Target("web-2"), Target("web-1")};
  Answer(wire::MSG_STANDBY_SETTINGS, StandbyBytes(fields));
  const auto requests = Requests(4);
  ASSERT_GE(requests.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(requests[i].Code(), wire::MSG_GET_TARGET_STATE);
  EXPECT_EQ(wire::DataText(requests[1]), std::string("web-2", 6));
  EXPECT_EQ(requests[3].Code(), wire::MSG_GET_IFLIST_STANDBY);
  auto& list = standby->Targets();
  EXPECT_EQ(Rows(list), (QStringList{"web-1|Unknown", "web-2|Unknown", "web-1|Unknown"}));
  EXPECT_EQ(On<IpAddressEdit>(standby, "1030")->text(), "127.0.0.1");
  EXPECT_TRUE(On<QCheckBox>(standby, "1003")->isChecked());

  Answer(wire::MSG_TARGET_STATE, TargetState(1, "web-1"));
  Answer(wire::MSG_TARGET_STATE, TargetState(0, "web-2"));
  Answer(wire::MSG_TARGET_STATE, TargetState(1, "WEB-2"));  // names are compared exactly
  Answer(wire::MSG_TARGET_STATE, TargetState(1, "nobody"));
  Bytes damaged = TargetState(1, "web-2");
  damaged.resize(damaged.size() - 1);  // the name is shorter than its length says
  Answer(wire::MSG_TARGET_STATE, damaged);
  Answer(wire::MSG_TARGET_STATE, {1});
  EXPECT_EQ(Rows(list), (QStringList{"web-1|Connected", "web-2|Disconnected", "web-1|Unknown"}));

  auto* start = On<QPushButton>(standby, "1021");
  const auto listen = NextAfter([&] { start->click(); });
  EXPECT_EQ(listen.Code(), wire::MSG_STANDBY_LISTEN);
  EXPECT_EQ(wire::ReadU32Data(listen), 1u);
  Answer(wire::MSG_STANDBY_LISTEN_STATE, U32Data(1));
  EXPECT_EQ(start->text(), "Stop");
  EXPECT_EQ(On<QPushButton>(standby, "1013")->text(), "View");
  for (const char* id : {"1001", "1009", "1012"}) EXPECT_FALSE(On<QPushButton>(standby, id)->isEnabled()) << id;
  Answer(wire::MSG_STANDBY_LISTEN_STATE, U32Data(2));  // nothing
  EXPECT_EQ(start->text(), "Stop");
  Answer(wire::MSG_STANDBY_LISTEN_STATE, U32Data(0));
  EXPECT_EQ(start->text(), "Start");
  EXPECT_FALSE(start->isChecked());
  EXPECT_EQ(On<QPushButton>(standby, "1013")->text(), "Modify");
  for (const char* id : {"1001", "1009", "1012"}) EXPECT_TRUE(On<QPushButton>(standby, id)->isEnabled()) << id;

  // A disconnection empties the page and shows it waits again.
  sheet.DisconnectService();
  EXPECT_EQ(list.topLevelItemCount(), 0);
  EXPECT_EQ(standby->Record(), ha::StandbyFields{});
  EXPECT_EQ(On<QLineEdit>(standby, "1002")->text(), "42556");
  EXPECT_FALSE(On<QLabel>(standby, "ServiceNote")->isHidden());
  EXPECT_EQ(On<QLabel>(standby, "ServiceNote")->text(), "Not connected to the service.");
  EXPECT_EQ(On<QComboBox>(standby, "1000")->count(), 0);
}

TEST_F(HaPages, FailoverAsksForTheStandbyModeAndAConfirmationForADisconnectedTarget) {
  ha::StandbyFields fields;
  fields.servers = {Target("web-1"), Target("web-2")};
  Answer(wire::MSG_STANDBY_SETTINGS, StandbyBytes(fields));
  Requests(3);
  Answer(wire::MSG_TARGET_STATE, TargetState(1, "web-1"));
  auto& list = standby->Targets();
  auto* failover = On<QPushButton>(standby, "1014");
  Boxes boxes(BoxAnswer::kNo);

  EXPECT_EQ(NextAfter([&] { failover->click(); }).Code(), wire::MSG_GET_VERSION);  // no selection
  Select(list, 0);
  Answer(wire::MSG_HA_MODE, U32Data(4));
  EXPECT_EQ(NextAfter([&] { failover->click(); }).Code(), wire::MSG_GET_VERSION);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, "Please, select Standby (Reserve) status, first!");
  EXPECT_EQ(boxes.seen[0].caption, "Velmora");

  Answer(wire::MSG_HA_MODE, U32Data(2));
  const auto connected = NextAfter([&] { failover->click(); });
  EXPECT_EQ(connected.Code(), wire::MSG_FAILOVER);
  EXPECT_EQ(wire::DataText(connected), std::string("web-1", 6));
  EXPECT_EQ(boxes.seen.size(), 1u);

  Select(list, 1);
  EXPECT_EQ(NextAfter([&] { failover->click(); }).Code(), wire::MSG_GET_VERSION);
  ASSERT_EQ(boxes.seen.size(), 2u);
  EXPECT_EQ(boxes.seen[1].text, "Selected client is not connected! Continue?");
  EXPECT_EQ(boxes.seen[1].buttons, BoxButtons::kYesNo);
  EXPECT_EQ(boxes.seen[1].icon, BoxIcon::kExclamation);
  EXPECT_TRUE(boxes.seen[1].defaultNo);
  boxes.answer = BoxAnswer::kYes;
  EXPECT_EQ(wire::DataText(NextAfter([&] { failover->click(); })), std::string("web-2", 6));
}

// Add through the dialog with an account and a bound FTP check, a refused second binding of the
// same check, an unconfirmable threshold, then Save with the whole record.
TEST_F(HaPages, ATargetAddedThroughTheDialogsReachesTheServiceOnlyWithSave) {
  ha::StandbyFields fields;
  fields.servers = {Target("old")};
  Answer(wire::MSG_STANDBY_SETTINGS, StandbyBytes(fields));
  Answer(wire::MSG_IFLIST_STANDBY, Text(kInterfaces));
  Requests(2);
  Boxes boxes;
  int bindings = 0;
  Dialogs dialogs([&](QDialog& dialog) {
    if (dialog.windowTitle() == "Add event") {
      auto* events = dialog.findChild<QTreeWidget*>("1008");
      ASSERT_TRUE(PumpUntil([&] { return events->topLevelItemCount() == 2; }));
      EXPECT_EQ(Rows(*events), (QStringList{"ftp.example|5", "files.example|10"}));
      ClickOk(dialog);  // no selection
      EXPECT_TRUE(dialog.isVisible());
      Select(*events, 0);
      for (const char* threshold : {"0", ""}) {
        SetEdit(dialog, "1002", threshold);
        ClickOk(dialog);
        EXPECT_TRUE(dialog.isVisible()) << threshold;
        ASSERT_EQ(boxes.seen.size(), 1u) << threshold;  // the refusal names the field
        EXPECT_TRUE(boxes.seen[0].text.contains("\"Number of consecutiv errors:\"")) << threshold;
        boxes.seen.clear();
      }
      SetEdit(dialog, "1002", "3");
      if (bindings++ == 0) {
        EXPECT_FALSE(velmora::testing::SaveScreenshot(&dialog, "AddEventDialog").empty());
      }
      ClickOk(dialog);
      return;
    }
    ASSERT_EQ(dialog.windowTitle(), "Target configuration");
    auto* account = dialog.findChild<QComboBox*>("1000");
    ASSERT_TRUE(PumpUntil([&] { return account->count() == 2; }));
    EXPECT_EQ(dialog.findChild<QComboBox*>("1029")->currentIndex(), 0);
    EXPECT_EQ(account->currentText(), "home");
    EXPECT_TRUE(account->isEnabled());
    EXPECT_FALSE(dialog.findChild<IpAddressEdit*>("1030")->isEnabled());
    EXPECT_FALSE(dialog.findChild<IpAddressEdit*>("1035")->isEnabled());
    ClickOk(dialog);  // no name yet
    EXPECT_TRUE(dialog.isVisible());
    SetEdit(dialog, "1002", "web-9");
    account->setCurrentIndex(1);
    auto* kind = dialog.findChild<QComboBox*>("1018");
    kind->setCurrentIndex(kind->findText("Check FTP"));
    auto* add = dialog.findChild<QPushButton*>("1001");
    add->click();
    auto* events = dialog.findChild<QTreeWidget*>("1008");
    ASSERT_TRUE(PumpUntil([&] { return events->topLevelItemCount() == 1; }));
    EXPECT_EQ(Rows(*events), QStringList{"[FTP] ftp.example|3"});
    add->click();  // the same check again
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, "The event is allready selected!");
    EXPECT_EQ(boxes.seen[0].caption, "Error");
    Pump(std::chrono::milliseconds(50));
    EXPECT_EQ(events->topLevelItemCount(), 1);
    EXPECT_FALSE(velmora::testing::SaveScreenshot(&dialog, "TargetConfigDialog").empty());
    ClickOk(dialog);
  });
  On<QPushButton>(standby, "1009")->click();
  EXPECT_EQ(Rows(standby->Targets()), (QStringList{"old|Unknown", "web-9|"}));

  On<IpAddressEdit>(standby, "1030")->clear();  // every address
  On<QLineEdit>(standby, "1002")->setText("43003");
  const auto saved = NextAfter([&] { On<QPushButton>(standby, "1001")->click(); });
  ASSERT_EQ(saved.Code(), wire::MSG_SET_STANDBY);
  ha::StandbyFields expected;
  expected.port = 43003;  // no interface chosen: none stored
  ha::MonitoredServer added = Target("web-9");
  added.dnsAccount = MakeField<128>("office");
  added.boundChecks = {{0, 0x1111, 3, kCheckFtpPage}};
  expected.servers = {Target("old"), added};
  EXPECT_EQ(ha::ReadStandby(saved.Data()), expected);
  On<QLineEdit>(standby, "1002")->setText("0");
  EXPECT_EQ(NextAfter([&] { On<QPushButton>(standby, "1001")->click(); }).Code(), wire::MSG_GET_VERSION);
}

TEST_F(HaPages, ModifyAndDeleteActOnTheFirstTargetOfTheName) {
  ha::StandbyFields fields;
  ha::MonitoredServer bound = Target("web-1");
  bound.boundChecks = {{0, 0x2222, 4, kCheckFtpPage}, {0, 0x9999, 1, kCheckFtpPage}};
  fields.servers = {bound, Target("web-1", ha::FAILOVER_QUERY_IP)};
  Answer(wire::MSG_STANDBY_SETTINGS, StandbyBytes(fields));
  Requests(3);
  Select(standby->Targets(), 1);
  Boxes boxes(BoxAnswer::kYes);
  Dialogs dialogs([&](QDialog& dialog) {
    // The first "web-1": its bound check that the FTP page offers has a row; the other stays.
    auto* events = dialog.findChild<QTreeWidget*>("1008");
    ASSERT_TRUE(PumpUntil([&] { return events->topLevelItemCount() == 1; }));
    EXPECT_EQ(Rows(*events), QStringList{"[FTP] files.example|4"});
    Select(*events, 0);
    dialog.findChild<QPushButton*>("1004")->click();
    EXPECT_EQ(events->topLevelItemCount(), 0);
    SetEdit(dialog, "1002", "web-1b");
    ClickOk(dialog);
  });
  On<QPushButton>(standby, "1013")->click();
  ASSERT_EQ(standby->Record().servers.size(), 2u);
  EXPECT_EQ(standby->Record().servers[0].Name(), "web-1b");
  EXPECT_EQ(standby->Record().servers[0].boundChecks, (std::vector<ha::BoundCheck>{{0, 0x9999, 1, kCheckFtpPage}}));
  EXPECT_EQ(Rows(standby->Targets()), (QStringList{"web-1|Unknown", "web-1b|Unknown"}));

  // Delete takes the first target of the row's name, which is the other one now.
  Select(standby->Targets(), 0);
  On<QPushButton>(standby, "1012")->click();
  ASSERT_EQ(standby->Record().servers.size(), 1u);
  EXPECT_EQ(standby->Record().servers[0].Name(), "web-1b");
  EXPECT_EQ(Rows(standby->Targets()), QStringList{"web-1b|Unknown"});
}

// The service's settings may arrive while a dialog or box is open and rebuild the list under it.
TEST_F(HaPages, SettingsArrivingDuringADialogLeaveNoStaleRow) {
  ha::StandbyFields fields;
  fields.servers = {Target("web-1"), Target("web-2")};
  Answer(wire::MSG_STANDBY_SETTINGS, StandbyBytes(fields));
  Requests(3);
  Select(standby->Targets(), 1);
  {
    Dialogs dialogs([&](QDialog& dialog) {
      Answer(wire::MSG_STANDBY_SETTINGS, StandbyBytes(fields));
      ASSERT_TRUE(PumpUntil([&] { return dialog.findChild<QComboBox*>("1000")->count() == 2; }));
      SetEdit(dialog, "1002", "web-2b");
      ClickOk(dialog);
    });
    On<QPushButton>(standby, "1013")->click();
  }
  EXPECT_EQ(Rows(standby->Targets()), (QStringList{"web-1|Unknown", "web-2b|Unknown"}));
  Select(standby->Targets(), 0);
  Boxes boxes(BoxAnswer::kYes);
  view_common::SetMessageBoxHandler([&](const BoxRequest&) {
    Answer(wire::MSG_STANDBY_SETTINGS, StandbyBytes(fields));
    return BoxAnswer::kYes;
  });
  On<QPushButton>(standby, "1012")->click();
  EXPECT_EQ(Rows(standby->Targets()), QStringList{"web-2|Unknown"});
  EXPECT_EQ(standby->Record().servers.size(), 1u);
}

TEST(TargetConfigDialog, AddressesFollowTheProcedure) {
  ha::MonitoredServer target = Target("web-1", ha::FAILOVER_ADD_IP);
  target.address = Ipv4("10.1.2.3");
  target.mask = Ipv4("255.255.0.0");
  {
    TargetConfigDialog dialog(nullptr, target);
    auto* address = dialog.findChild<IpAddressEdit*>("1030");
    auto* mask = dialog.findChild<IpAddressEdit*>("1035");
    EXPECT_EQ(address->text(), "10.1.2.3");
    EXPECT_EQ(mask->text(), "255.255.0.0");
    EXPECT_TRUE(address->isEnabled());
    dialog.findChild<QComboBox*>("1029")->setCurrentIndex(2);
    for (QWidget* w : std::initializer_list<QWidget*>{address, mask, dialog.findChild<QComboBox*>("1000")}) {
      EXPECT_FALSE(w->isEnabled());
    }
    ClickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Target().procedure, ha::FAILOVER_QUERY_IP);
    EXPECT_EQ(dialog.Target().address, target.address);
    EXPECT_EQ(dialog.Target().mask, target.mask);
  }
  {
    TargetConfigDialog dialog(nullptr, target);
    dialog.findChild<IpAddressEdit*>("1035")->clear();
    ClickOk(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Target().mask, 0u);
  }
  {
    // A half-typed address or mask is named in a box and the dialog stays open.
    Boxes boxes;
    TargetConfigDialog dialog(nullptr, target);
    dialog.findChild<IpAddressEdit*>("1030")->setText("10.1.2");
    dialog.show();
    ClickOk(dialog);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_TRUE(boxes.seen[0].text.contains("\"IP to impersonate:\" is not a complete address"))
        << boxes.seen[0].text.toStdString();
    dialog.findChild<IpAddressEdit*>("1030")->setText("10.1.2.3");
    dialog.findChild<IpAddressEdit*>("1035")->setText("255.255");
    ClickOk(dialog);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_TRUE(boxes.seen[1].text.contains("\"Mask:\""));
    // An empty address says nothing; procedure 0 without any account offered cannot be
    // confirmed either.
    dialog.findChild<IpAddressEdit*>("1030")->clear();
    ClickOk(dialog);
    dialog.findChild<QComboBox*>("1029")->setCurrentIndex(0);
    ClickOk(dialog);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(boxes.seen.size(), 2u);
  }
}

}  // namespace
}  // namespace velmora::tessaly
