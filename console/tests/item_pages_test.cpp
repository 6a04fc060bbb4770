// The DDNS Accounts, check and Notification pages on a sheet connected to a scripted peer: the
// exact requests their buttons and dialogs send, and what the service's answers (also damaged
// ones) do to their rows.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>

#include "console/checks/check_page.h"
#include "console/ddns/account_dialog.h"
#include "console/ddns/ddns_accounts_page.h"
#include "console/notification/notification_dialog.h"
#include "console/notification/notification_page.h"
#include "console/status/bounded_texts.h"
#include "console/tests/pages_on_a_peer.h"
#include "console/tests/dialog_driving.h"
#include "console/tests/list_rows.h"
#include "protocol/wire/link_frame.h"
#include "protocol/wire/message_data.h"
#include "testsupport/qt/screenshot.h"

namespace velmora::tessaly {
namespace {

using namespace testing;
using view_common::BoxAnswer;
using view_common::BoxIcon;

class ItemPages : public PagesOnAPeer {
 protected:
  void SetUp() override {
    PagesOnAPeer::SetUp();
    accounts = sheet.findChild<DdnsAccountsPage*>("DdnsAccountsPage");
    notification = sheet.findChild<NotificationPage*>("NotificationPage");
    ASSERT_TRUE(accounts && notification);
  }

  CheckPage& Checks(const char* name) { return *sheet.findChild<CheckPage*>(name); }

  // The requests up to the marker that the test sends last: what the pages sent before it.
  std::vector<ProtocolMessage> RequestsBeforeMarker() {
    sheet.SendRecord(ProtocolMessage(MSG_KIND_DATA, wire::MSG_GET_LOG_LIMIT));
    std::vector<ProtocolMessage> all;
    PumpUntil([&] {
      for (auto& message : Requests(1)) all.push_back(std::move(message));
      return !all.empty() && all.back().Code() == wire::MSG_GET_LOG_LIMIT;
    });
    EXPECT_FALSE(all.empty());
    if (!all.empty()) all.pop_back();
    return all;
  }

  DdnsAccountsPage* accounts = nullptr;
  NotificationPage* notification = nullptr;
};

Bytes Account(uint32_t id, const std::string& name, uint32_t status = 1, uint8_t enabled = 1) {
  records::DdnsAccountFields fields;
  fields.pluginId = 1;
  fields.methodId = 1;
  fields.id = id;
  fields.status = status;
  fields.updateEnabled = enabled;
  fields.settings = records::ByteString::FromBytes(Bytes{7});
  if (!name.empty()) fields.name = records::ByteString::FromText(name);
  fields.accountType = records::ByteString::FromText("DynDNS Custom");
  persist::LeWriter w;
  records::WriteFields(w, fields);
  return w.Take();
}

TEST_F(ItemPages, AccountRowsFollowTheAnswersWithTheirStatus) {
  QTreeView& list = accounts->List();
  Answer(wire::MSG_DDNS_ADD, Account(4, "home"));
  Answer(wire::MSG_DDNS_ADD, Account(4, "home again"));  // the same id twice: two rows
  Answer(wire::MSG_DDNS_ADD, Account(5, ""));            // no name: no row
  ASSERT_EQ(RowCount(list), 2);
  EXPECT_EQ(Cell(list, 0, 1), "DynDNS Custom");
  EXPECT_EQ(Cell(list, 0, 2), "Unknown!");

  // A status answer reaches both rows of the id, with its word and colour.
  Answer(wire::MSG_DDNS_STATUS, U32s({4, 3}));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Cell(list, i, 2), "Error!");
    EXPECT_EQ(Background(list, i, 0), QColor(255, 0, 175));
  }
  // 5 is no account status: the text stays.
  Answer(wire::MSG_DDNS_STATUS, U32s({4, 5}));
  EXPECT_EQ(Cell(list, 0, 2), "Error!");

  // A modify echo replaces name, type, status and flag of the first row of the id.
  Answer(wire::MSG_DDNS_MODIFY, Account(4, "renamed", 2, 0));
  EXPECT_EQ(Cell(list, 0, 0), "renamed");
  EXPECT_EQ(Cell(list, 0, 2), "OK!");
  EXPECT_EQ(accounts->RecordAt(0)->updateEnabled, 0);
  EXPECT_EQ(Cell(list, 1, 0), "home again");

  // Damaged and unknown answers change nothing.
  Answer(wire::MSG_DDNS_ADD, {1, 2});
  Answer(wire::MSG_DDNS_STATUS, {4, 0, 0});
  Answer(wire::MSG_DDNS_DELETE);
  Answer(wire::MSG_DDNS_DELETE, U32s({99}));
  Answer(wire::MSG_DDNS_MODIFY, Account(99, "nobody"));
  ASSERT_EQ(RowCount(list), 2);

  Answer(wire::MSG_DDNS_DELETE, U32s({4}));
  ASSERT_EQ(RowCount(list), 1);
  EXPECT_EQ(Cell(list, 0, 0), "home again");
  EXPECT_EQ(accounts->Entries().size(), 1u);
  // The row left keeps answering to its id.
  Answer(wire::MSG_DDNS_STATUS, U32s({4, 4}));
  EXPECT_EQ(Cell(list, 0, 2), "Critical!");

  sheet.DisconnectService();
  EXPECT_EQ(RowCount(list), 0);
  EXPECT_EQ(accounts->HaMode(), kHaModeUnknown);
}

TEST_F(ItemPages, HaModeDecidesTheUpdateFlagAndWhetherForceUpdateIsAllowed) {
  Boxes boxes;
  QTreeView& list = accounts->List();
  Answer(wire::MSG_DDNS_ADD, Account(0, "one", 2, 1));
  SelectRow(list, 0);

  // Standby: every listed flag is cleared and Force Update is refused with the box.
  Answer(wire::MSG_HA_MODE, U32s({2}));
  EXPECT_EQ(accounts->RecordAt(0)->updateEnabled, 0);
  accounts->ForceUpdate();
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, "The selected account can not be update it!");
  EXPECT_EQ(boxes.seen[0].caption, "");
  EXPECT_EQ(boxes.seen[0].icon, BoxIcon::kStop);
  EXPECT_EQ(Cell(list, 0, 2), "OK!");
  EXPECT_TRUE(RequestsBeforeMarker().empty());

  // Active taken over again: allowed; the row shows Unknown at once and code 21 goes out.
  Answer(wire::MSG_HA_MODE, U32s({4}));
  accounts->ForceUpdate();
  EXPECT_EQ(Cell(list, 0, 2), "Unknown!");
  const auto requests = RequestsBeforeMarker();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Code(), wire::MSG_DDNS_RUN);
  EXPECT_EQ(DataOf(requests[0]), U32s({0}));
  EXPECT_EQ(boxes.seen.size(), 1u);
}

TEST(HaModeRule, ClearsSetsOrKeepsTheUpdateFlag) {
  const struct {
    int32_t mode;
    uint8_t before;
    uint8_t after;
  } cases[] = {{2, 1, 0}, {3, 1, 0}, {0, 0, 1}, {1, 0, 1}, {4, 0, 1}, {-1, 0, 0}, {-1, 1, 1}, {7, 0, 0}};
  for (const auto& c : cases) {
    records::DdnsAccountFields account;
    account.updateEnabled = c.before;
    ApplyHaMode(account, c.mode);
    EXPECT_EQ(account.updateEnabled, c.after) << c.mode;
  }
}

TEST(MethodListText, GivesTheNamedMethodsWithTheirIds) {
  const struct {
    std::string text;
    std::vector<std::pair<QString, uint32_t>> methods;
  } cases[] = {
      {std::string("Remote IP Detection\t1\nSNMP IP Detection\t3\n") + '\0',
       {{"Remote IP Detection", 1}, {"SNMP IP Detection", 3}}},
      {"no tab here\nnor here", {}},
      {"\n\n\n", {}},
      {"", {}},
      {"a\tb\tc\n\nLocal\t2", {{"a", 0}, {"Local", 2}}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<QString, uint32_t>> got;
    for (const ListedMethod& method : ParseMethodList(c.text)) got.emplace_back(method.name, method.id);
    EXPECT_EQ(got, c.methods) << c.text;
  }
}

TEST_F(ItemPages, TheAccountDialogRefusesOkUntilItHasSettingsANameAndAMethod) {
  // No update view is installed here: OK in Add mode can never pass.
  AccountDialog add({}, false, [] { return std::string("Remote IP Detection\t1\n"); });
  EXPECT_EQ(add.findChild<QComboBox*>("1000")->count(), 0);
  EXPECT_EQ(add.findChild<QComboBox*>("1018")->count(), 1);
  EXPECT_EQ(add.findChild<QComboBox*>("1018")->currentIndex(), -1);
  EXPECT_EQ(add.findChild<QLabel*>("1019")->text(), kAccountNotConfigured);
  add.show();
  ClickOk(add);
  EXPECT_TRUE(add.isVisible());

  // A record with settings and no chosen method stays open too; with the method it closes.
  records::DdnsAccountFields record;
  record.settings = records::ByteString::FromBytes(Bytes{1});
  record.methodId = 9;
  AccountDialog modify(record, true, [] { return std::string("A\t9\nB\t5\nC\t9\n"); });
  modify.show();
  auto* methods = modify.findChild<QComboBox*>("1018");
  EXPECT_EQ(methods->currentIndex(), 2);  // the last that matches
  methods->setCurrentIndex(-1);
  ClickOk(modify);
  EXPECT_TRUE(modify.isVisible());
  methods->setCurrentIndex(1);
  ClickOk(modify);
  EXPECT_EQ(modify.result(), QDialog::Accepted);
  EXPECT_EQ(modify.Record().methodId, 5u);
}

// Check records as the service answers them.
Bytes Icmp(uint32_t id, const std::string& host, uint32_t status = 1, uint8_t paused = 0, uint8_t trigger = 0) {
  records::IcmpCheckFields fields;
  fields.check.id = id;
  fields.check.status = status;
  fields.check.paused = paused;
  fields.check.failoverTrigger = trigger;
  if (!host.empty()) fields.target = records::ByteString::FromText(host);
  persist::LeWriter w;
  records::WriteFields(w, fields);
  return w.Take();
}

TEST_F(ItemPages, CheckRowsShowStatusAndPausedAndRunOnlyActiveChecks) {
  CheckPage& page = Checks("IcmpPingPage");
  QTreeView& list = page.List();
  Answer(wire::MSG_ICMP_ADD, Icmp(0, "192.0.2.1", 4));
  Answer(wire::MSG_ICMP_ADD, Icmp(1, "192.0.2.2", 2, 1));
  Answer(wire::MSG_ICMP_ADD, Icmp(2, ""));
  ASSERT_EQ(RowCount(list), 2);
  EXPECT_EQ(Cell(list, 0, 1), "Critical!");
  EXPECT_EQ(Background(list, 0, 1), QColor(255, 0, 0));
  EXPECT_EQ(Cell(list, 1, 1), "Paused!");
  EXPECT_EQ(Background(list, 1, 1), QColor(255, 255, 255));
  EXPECT_TRUE(page.FailoverChecks().empty());

  // Ping now on the paused check: nothing sent, still Paused!.
  SelectRow(list, 1);
  page.Run();
  EXPECT_EQ(Cell(list, 1, 1), "Paused!");
  EXPECT_TRUE(RequestsBeforeMarker().empty());

  // A modify answer un-pausing it shows its status; a later status answer shows that status.
  Answer(wire::MSG_ICMP_MODIFY, Icmp(1, "192.0.2.2", 2, 0, 1));
  EXPECT_EQ(Cell(list, 1, 1), "OK!");
  Answer(wire::MSG_ICMP_STATUS, U32s({1, 4}));
  EXPECT_EQ(Cell(list, 1, 1), "Critical!");
  ASSERT_EQ(page.FailoverChecks().size(), 1u);
  EXPECT_EQ(HeaderOf(page.FailoverChecks()[0]).id, 1u);

  page.Run();
  EXPECT_EQ(Cell(list, 1, 1), "Unknown!");
  auto requests = RequestsBeforeMarker();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Code(), wire::MSG_ICMP_RUN);
  EXPECT_EQ(DataOf(requests[0]), U32s({1}));

  Answer(wire::MSG_ICMP_STATUS, {1, 0});
  Answer(wire::MSG_ICMP_DELETE, U32s({0}));
  ASSERT_EQ(RowCount(list), 1);
  EXPECT_EQ(Cell(list, 0, 0), "192.0.2.2");
}

TEST_F(ItemPages, RunOnTheFtpPageSendsItsCodeWithTheId) {
  CheckPage& page = Checks("CheckFtpPage");
  records::GreetingCheckFields fields = records::NewGreetingCheckFields(records::ListType::kFtp);
  fields.check.id = 6;
  fields.host = records::ByteString::FromText("ftp.example");
  persist::LeWriter w;
  records::WriteFields(w, fields);
  Answer(wire::MSG_FTP_ADD, w.Take());
  SelectRow(page.List(), 0);
  page.Run();
  const auto requests = RequestsBeforeMarker();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Code(), 84);
  EXPECT_EQ(DataOf(requests[0]), U32s({6}));
}

template <typename Fields>
Bytes Encoded(const Fields& fields) {
  persist::LeWriter w;
  records::WriteFields(w, fields);
  return w.Take();
}

// A service that sends texts longer than their fields (up to a whole frame of them) costs the
// console a row's worth for each row: the row and its record keep the field's length of the text
// and the cut mark. A text within its field's length stays as it came.
TEST_F(ItemPages, TextsLongerThanTheirFieldsAreKeptToTheirLengthWithAMark) {
  const std::string huge(wire::kMaxFramePayload - 4096, 'n');
  const auto cut = [&](size_t length) { return huge.substr(0, length) + kCutMark; };
  const size_t cutBytes = 255 + sizeof kCutMark;  // the mark's bytes and the text's zero

  records::DdnsAccountFields account;
  account.pluginId = 1;
  account.methodId = 1;
  account.name = records::ByteString::FromText(huge);
  account.accountType = records::ByteString::FromText(huge);
  for (uint32_t id = 1; id <= 10; ++id) {
    account.id = id;
    Answer(wire::MSG_DDNS_ADD, Encoded(account));
  }
  QTreeView& accountList = accounts->List();
  ASSERT_EQ(RowCount(accountList), 10);
  for (int row = 0; row < 10; ++row) {
    EXPECT_EQ(Cell(accountList, row, 0).toStdString(), cut(255));
    EXPECT_EQ(Cell(accountList, row, 1).toStdString(), cut(255));
    EXPECT_EQ(accounts->RecordAt(row)->name.CopyText(), cut(255));
    EXPECT_EQ(accounts->RecordAt(row)->name.Bytes().size(), cutBytes);
    EXPECT_EQ(accounts->RecordAt(row)->accountType.Bytes().size(), cutBytes);
  }

  // Modify answers, by the characters a field holds and what its bytes hold beyond them.
  std::string umlauts;
  for (int i = 0; i < 256; ++i) umlauts += "\u00fc";
  std::string beyondZero = std::string("short") + '\0' + huge;
  struct Case {
    records::ByteString sent;
    std::string kept;
    size_t keptBytes;
  } cases[] = {
      {records::ByteString::FromText(huge.substr(0, 255)), huge.substr(0, 255), 256},
      {records::ByteString::FromText(umlauts.substr(0, 510)), umlauts.substr(0, 510), 511},
      {records::ByteString::FromText(umlauts), umlauts.substr(0, 510) + kCutMark, 510 + sizeof kCutMark},
      {records::ByteString::FromText(beyondZero), "short", 6},
      {records::ByteString::FromBytes(Bytes(300, 'z')), std::string(255, 'z') + kCutMark, cutBytes},
  };
  for (const Case& c : cases) {
    account.id = 1;
    account.name = c.sent;
    Answer(wire::MSG_DDNS_MODIFY, Encoded(account));
    EXPECT_EQ(Cell(accountList, 0, 0).toStdString(), c.kept);
    EXPECT_EQ(accounts->RecordAt(0)->name.CopyText(), c.kept);
    EXPECT_EQ(accounts->RecordAt(0)->name.Bytes().size(), c.keptBytes);
  }

  // The other lists' texts, each to its field's length.
  records::IpDetectionMethodFields method;
  method.pluginId = 3;
  method.name = records::ByteString::FromText(huge);
  Answer(wire::MSG_IPDET_ADD, Encoded(method));
  ASSERT_EQ(RowCount(detection->List()), 1);
  EXPECT_EQ(Cell(detection->List(), 0, 0).toStdString(), cut(255));
  EXPECT_EQ(detection->RecordAt(0)->name.Bytes().size(), cutBytes);

  records::NotificationMethodFields notifier;
  notifier.pluginId = 4;
  notifier.name = records::ByteString::FromText(huge);
  Answer(wire::MSG_NOTIF_ADD, Encoded(notifier));
  ASSERT_EQ(RowCount(notification->List()), 1);
  EXPECT_EQ(Cell(notification->List(), 0, 0).toStdString(), cut(255));
  EXPECT_EQ(notification->RecordAt(0)->name.Bytes().size(), cutBytes);

  records::HttpCheckFields link;
  link.check.id = 5;
  link.url = link.user = link.password = records::ByteString::FromText(huge);
  Answer(wire::MSG_HTTP_ADD, Encoded(link));
  CheckPage& linkPage = Checks("CheckLinkPage");
  ASSERT_EQ(RowCount(linkPage.List()), 1);
  EXPECT_EQ(Cell(linkPage.List(), 0, 0).toStdString(), cut(255));
  const auto& keptLink = std::get<records::HttpCheckFields>(*linkPage.RecordAt(0));
  for (const records::ByteString* text : {&keptLink.url, &keptLink.user, &keptLink.password})
    EXPECT_EQ(text->CopyText(), cut(255));

  records::IcmpCheckFields ping;
  ping.check.id = 6;
  ping.target = records::ByteString::FromText(huge);
  Answer(wire::MSG_ICMP_ADD, Encoded(ping));
  CheckPage& pingPage = Checks("IcmpPingPage");
  ASSERT_EQ(RowCount(pingPage.List()), 1);
  EXPECT_EQ(Cell(pingPage.List(), 0, 0).toStdString(), cut(99));
  EXPECT_EQ(TargetOf(*pingPage.RecordAt(0)).Bytes().size(), 99 + sizeof kCutMark);

  // Modify through the dialog stores the field's length of the text, without the mark.
  SelectRow(pingPage.List(), 0);
  {
    Dialogs dialogs([](QDialog& dialog) { ClickOk(dialog); });
    pingPage.Modify();
  }
  const auto requests = RequestsBeforeMarker();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Code(), wire::MSG_ICMP_MODIFY);
  persist::LeReader reader = wire::DataReader(requests[0]);
  records::IcmpCheckFields sent;
  records::ReadFields(reader, sent);
  EXPECT_EQ(sent.target.CopyText(), huge.substr(0, 99));
}

// What one Add through a check page's dialog sends, with the dialog worked by `work`.
TEST_F(ItemPages, CheckDialogsStoreTheirFieldsAsTyped) {
  const auto addThrough = [&](const char* pageName, const std::function<void(QDialog&)>& work) {
    {
      Dialogs dialogs([&](QDialog& dialog) {
        work(dialog);
        ClickOk(dialog);
      });
      Checks(pageName).Add();
    }
    auto requests = RequestsBeforeMarker();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? ProtocolMessage() : requests[0];
  };
  const auto read = [](const ProtocolMessage& message, auto fields) {
    persist::LeReader reader = wire::DataReader(message);
    records::ReadFields(reader, fields);
    return fields;
  };

  // ICMP untouched but for its interval: TTL 255 and time-out 5, texts of their zero alone.
  auto message = addThrough("IcmpPingPage", [](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "ICMP Ping");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("1010")->text(), "255");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("1016")->text(), "5");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("1011")->text(), "");
    SetEdit(dialog, "1011", "10");
  });
  EXPECT_EQ(message.Code(), wire::MSG_ICMP_ADD);
  auto icmp = read(message, records::IcmpCheckFields{});
  EXPECT_EQ(icmp.ttl, 255);
  EXPECT_EQ(icmp.timeout, 5);
  EXPECT_EQ(icmp.check.interval, 10);
  EXPECT_EQ(icmp.check.id, records::kNoId);
  EXPECT_EQ(icmp.target.Length(), 1);

  // The host keeps 99 characters; the numbers and flags as typed.
  message = addThrough("IcmpPingPage", [](QDialog& dialog) {
    SetEdit(dialog, "1002", QString(120, 'h'));
    SetEdit(dialog, "1010", "64");
    SetEdit(dialog, "1016", "255");
    SetEdit(dialog, "1011", "15");
    dialog.findChild<QCheckBox*>("1003")->setChecked(true);
    dialog.findChild<QCheckBox*>("1006")->setChecked(true);
  });
  icmp = read(message, records::IcmpCheckFields{});
  EXPECT_EQ(icmp.ttl, 64);
  EXPECT_EQ(icmp.timeout, 255);
  EXPECT_EQ(icmp.check.interval, 15);
  EXPECT_EQ(icmp.target.Length(), 100);
  EXPECT_EQ(icmp.check.failoverTrigger, 1);
  EXPECT_EQ(icmp.check.paused, 1);

  // FTP untouched but for its host and interval: port 21; the highest port as typed.
  message = addThrough("CheckFtpPage", [](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "FTP Property");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("1010")->text(), "21");
    SetEdit(dialog, "1002", "192.0.2.9");
    SetEdit(dialog, "1011", "1");
  });
  EXPECT_EQ(message.Code(), wire::MSG_FTP_ADD);
  EXPECT_EQ(read(message, records::GreetingCheckFields{}).port, 21);
  message = addThrough("CheckSmtpPage", [](QDialog& dialog) {
    SetEdit(dialog, "1010", "65535");
    SetEdit(dialog, "1016", "2147483647");
    SetEdit(dialog, "1011", "2147483647");
  });
  EXPECT_EQ(message.Code(), wire::MSG_SMTP_ADD);
  const auto smtp = read(message, records::GreetingCheckFields{});
  EXPECT_EQ(smtp.port, 65535);
  EXPECT_EQ(smtp.timeout, 2147483647u);
  EXPECT_EQ(smtp.check.interval, 2147483647);

  // URL without a chosen authorization: mode 0; user and password stored whatever the mode.
  message = addThrough("CheckLinkPage", [](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "URL Check");
    EXPECT_EQ(dialog.findChild<QComboBox*>("1000")->currentIndex(), -1);
    EXPECT_EQ(dialog.findChild<QLineEdit*>("1016")->echoMode(), QLineEdit::Password);
    SetEdit(dialog, "1002", "http://www.example/");
    SetEdit(dialog, "1011", "user");
    SetEdit(dialog, "1016", "secret");
    SetEdit(dialog, "1010", "30");
  });
  auto http = read(message, records::HttpCheckFields{});
  EXPECT_EQ(http.authMode, 0u);
  EXPECT_EQ(http.user.CopyText(), "user");
  EXPECT_EQ(http.password.CopyText(), "secret");
  EXPECT_EQ(http.check.interval, 30);
}

// A number its field cannot hold as typed is never stored as another: a blank interval (which
// would be 0), a TTL outside 1 to 255 (300 would be 44), a port above 65535 (65561 would be 25).
// The box names the field, the field gets the focus, the dialog stays open and nothing is sent
// until the number is mended.
TEST_F(ItemPages, CheckDialogsRefuseNumbersTheirFieldsCannotHold) {
  struct Refusal {
    const char* page;
    const char* id;
    const char* typed;
    const char* box;
  };
  const Refusal refusals[] = {
      {"IcmpPingPage", "1011", "", "\"Ping time interval [min]:\" is empty: type a number from 1 to 2147483647."},
      {"IcmpPingPage", "1011", "0", "\"0\" in \"Ping time interval [min]:\" is not a number from 1 to 2147483647."},
      {"IcmpPingPage", "1010", "300", "\"300\" in \"TTL [1 - 255]:\" is not a number from 1 to 255."},
      {"IcmpPingPage", "1010", "0", "\"0\" in \"TTL [1 - 255]:\" is not a number from 1 to 255."},
      {"IcmpPingPage", "1016", "256", "\"256\" in \"Replay timeout (sec):\" is not a number from 1 to 255."},
      {"CheckSmtpPage", "1010", "65561",
       "\"65561\" in \"SMTP service port (default 25):\" is not a number from 1 to 65535."},
      {"CheckFtpPage", "1016", "4294967295",
       "\"4294967295\" in \"Replay timeout (sec):\" is not a number from 1 to 2147483647."},
      {"CheckPop3Page", "1011", "", "\"Check time interval [min]:\" is empty: type a number from 1 to 2147483647."},
      {"CheckLinkPage", "1010", "", "\"Check time interval [min]:\" is empty: type a number from 1 to 2147483647."},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(std::string(r.page) + " " + r.id + " \"" + r.typed + "\"");
    Boxes boxes;
    bool stayedOpen = false;
    {
      Dialogs dialogs([&](QDialog& dialog) {
        SetEdit(dialog, "1002", "host.example");
        // Every other number is a good one; the one of the case is typed as it stands.
        for (const char* id : {"1010", "1011", "1016"}) {
          if (auto* edit = dialog.findChild<QLineEdit*>(id); edit && edit->echoMode() == QLineEdit::Normal &&
                                                             edit->validator())
            edit->setText("5");
        }
        SetEdit(dialog, r.id, r.typed);
        ClickOk(dialog);
        stayedOpen = dialog.isVisible();
        EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QWidget*>(r.id));
        ClickOk(dialog);  // the same again: the same box, still open
        EXPECT_TRUE(dialog.isVisible());
      });
      Checks(r.page).Add();
    }
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(boxes.seen.size(), 2u);
    EXPECT_EQ(boxes.seen[0].text, r.box);
    EXPECT_EQ(boxes.seen[0].icon, view_common::BoxIcon::kExclamation);
    EXPECT_TRUE(RequestsBeforeMarker().empty());
  }
}

TEST(CheckRows, APasswordInsideAUrlIsMasked) {
  const struct {
    const char* url;
    const char* shown;
  } cases[] = {{"http://user:secret@host.example/page", "http://user:****@host.example/page"},
               {"https://host.example/a:b@c", "https://host.example/a:b@c"},
               {"http://user@host.example/", "http://user@host.example/"},
               {"host.example", "host.example"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ShownTarget(records::ByteString::FromText(c.url)), c.shown) << c.url;
  }
}

TEST_F(ItemPages, ListsSayTheyWaitUntilTheServiceSentThemAndThatTheyAreNotConnectedAfter) {
  CheckPage& smtp = Checks("CheckSmtpPage");
  for (ItemListPage* page : std::initializer_list<ItemListPage*>{accounts, &smtp, notification, detection}) {
    EXPECT_TRUE(page->WaitingForList());
    EXPECT_EQ(page->Note().text(), kWaitingForList);
  }
  sheet.show();
  sheet.Tabs().setCurrentWidget(accounts);
  EXPECT_FALSE(velmora::testing::SaveScreenshot(&sheet, "DDNSAccountsWaiting").empty());
  Answer(wire::MSG_EVENT_MASK, Bytes(10, 0));
  EXPECT_FALSE(accounts->WaitingForList());
  EXPECT_FALSE(smtp.WaitingForList());
  EXPECT_FALSE(notification->WaitingForList());
  EXPECT_FALSE(detection->WaitingForList());
  sheet.DisconnectService();
  for (ItemListPage* page : std::initializer_list<ItemListPage*>{accounts, &smtp, notification, detection}) {
    EXPECT_TRUE(page->WaitingForList());
    EXPECT_EQ(page->Note().text(), kNotConnected);
  }
  EXPECT_EQ(sheet.ConnectionText(), "Not connected to the service.");
  EXPECT_FALSE(velmora::testing::SaveScreenshot(&sheet, "DDNSAccountsNotConnected").empty());
}

QStringList CheckedEvents(QTreeWidget& events) {
  QStringList checked;
  for (int i = 0; i < events.topLevelItemCount(); ++i) {
    if (events.topLevelItem(i)->checkState(0) == Qt::Checked) checked << events.topLevelItem(i)->text(0);
  }
  return checked;
}

TEST_F(ItemPages, TheEventListShowsTheOfferedEventsAndSaveChangesOnlyTheirBits) {
  QTreeWidget& events = notification->Events();
  QStringList names;
  for (int i = 0; i < events.topLevelItemCount(); ++i) names << events.topLevelItem(i)->text(0);
  QStringList offered;
  for (const auto& row : plugins::kEventTable) {
    if (row.shown == 1) offered << QString::fromLatin1(row.name.data(), static_cast<qsizetype>(row.name.size()));
  }
  EXPECT_EQ(names, offered);
  EXPECT_EQ(names.size(), 35);
  for (const char* hidden : {"No alert", "Unknown alert", "IP detection OK", "IP detection switched to OK",
                             "IP detection switched to failed"}) {
    EXPECT_FALSE(names.contains(hidden)) << hidden;
  }

  // Byte 1 bit 0: only "New IP detected"; bit 2 (IP detection OK) is not listed.
  Bytes mask(10, 0);
  mask[1] = 0x05;
  Answer(wire::MSG_EVENT_MASK, mask);
  EXPECT_EQ(CheckedEvents(events), QStringList{"New IP detected"});

  events.findItems("DDNS update failed", Qt::MatchExactly)[0]->setCheckState(0, Qt::Checked);
  events.findItems("New IP detected", Qt::MatchExactly)[0]->setCheckState(0, Qt::Unchecked);
  notification->Save();
  const auto requests = RequestsBeforeMarker();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Code(), wire::MSG_SET_EVENT_MASK);
  Bytes expected(10, 0);
  expected[1] = 0x24;  // bit 5 set, bit 2 kept, bit 0 cleared
  EXPECT_EQ(DataOf(requests[0]), expected);

  // A mask shorter than ten bytes changes only the bytes it has; one without data nothing.
  Answer(wire::MSG_EVENT_MASK, {0, 0x01});
  Answer(wire::MSG_EVENT_MASK);
  EXPECT_EQ(CheckedEvents(events), QStringList{"New IP detected"});
  EXPECT_EQ(notification->Mask()[1], 0x01);

  // Disconnected: nothing checked, no methods; Save is refused by the sheet.
  Answer(wire::MSG_NOTIF_ADD, [] {
    records::NotificationMethodFields fields;
    fields.pluginId = 1;
    fields.name = records::ByteString::FromText("E-mail");
    fields.settings = records::ByteString::FromBytes(Bytes{1});
    persist::LeWriter w;
    records::WriteFields(w, fields);
    return w.Take();
  }());
  EXPECT_EQ(RowCount(notification->Methods()), 1);
  EXPECT_TRUE(notification->FindListedName("e-MAIL"));
  sheet.DisconnectService();
  EXPECT_TRUE(CheckedEvents(events).isEmpty());
  EXPECT_EQ(RowCount(notification->Methods()), 0);
  Boxes boxes;
  notification->Save();
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, "Please connect to Velmora Service!");
}

TEST_F(ItemPages, WithoutNotifierViewsTheDialogOffersNothingAndOkDoesNothing) {
  NotificationDialog dialog({}, false, [this](const QString& name) { return notification->FindListedName(name); });
  dialog.show();
  EXPECT_EQ(dialog.findChild<QComboBox*>("1000")->count(), 0);
  EXPECT_EQ(dialog.findChild<QLabel*>("1019")->text(), "[ Method is not configured ]");
  ClickOk(dialog);
  EXPECT_TRUE(dialog.isVisible());
}

}  // namespace
}  // namespace velmora::tessaly
