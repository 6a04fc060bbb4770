// A console that leaves one service for the next, on a sheet connected to a scripted peer: once
// the connection ends, or a new one begins over it, no page, list or dialog shows anything of the
// service that was connected, and no button sends anything of it to the next one.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <cstring>
#include <functional>
#include <set>

#include "console/checks/check_kinds.h"
#include "console/ha/active_page.h"
#include "console/ha/standby_page.h"
#include "console/notification/notification_page.h"
#include "console/program/standard_pages.h"
#include "console/sheet/answer_routing.h"
#include "console/tests/dialog_driving.h"
#include "console/tests/filled_lists.h"
#include "console/tests/pages_on_a_peer.h"
#include "console/tests/shown_state.h"
#include "platform/osversion/os_version.h"
#include "plugins/common/event_table.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/view_common/ip_address_edit.h"
#include "protocol/ha/ha_mode.h"
#include "protocol/ha/ha_notices.h"
#include "protocol/ha/ha_records.h"
#include "protocol/records/ddns_account_fields.h"
#include "protocol/records/ip_detection_method_fields.h"
#include "protocol/records/item_notices.h"
#include "protocol/records/notification_method_fields.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "testsupport/ipv4.h"

namespace velmora::tessaly {
namespace {

using namespace testing;
using namespace wire;
using view_common::BoxAnswer;
using velmora::testing::Ipv4;

constexpr const char* kInterfaces = "[ETHERNET] eth0\t5254000A0B0C\n[ETHERNET] eth1\t0011AABBCCDD";
constexpr uint32_t kAccountId = 3;
constexpr uint32_t kCheckId = 5;

// The first service: something of it on every page, every list row and the version dialog.
std::vector<ProtocolMessage> FirstServiceAnswers() {
  std::vector<ProtocolMessage> answers;
  const Bytes interfaces(kInterfaces, kInterfaces + std::strlen(kInterfaces));
  const auto answer = [&](uint16_t code, Bytes data) { answers.emplace_back(MSG_KIND_DATA, code, std::move(data)); };

  records::IpDetectionMethodFields method;
  method.pluginId = plugins::kSourceRemote;
  method.interval = 600;
  method.settings = records::ByteString::FromBytes(Bytes{1});
  method.name = records::ByteString::FromText("methodA");
  answer(MSG_IPDET_ADD, RecordBytes(method));
  answer(MSG_IPDET_MODIFY, RecordBytes(method));
  answer(MSG_LAST_IP, records::WriteLastAddressNotice({plugins::kSourceRemote, "203.0.113.9"}));
  answer(MSG_IFLIST, interfaces);

  records::DdnsAccountFields account;
  account.pluginId = 1;
  account.methodId = plugins::kSourceRemote;
  account.id = kAccountId;
  account.settings = records::ByteString::FromBytes(Bytes{7});
  account.name = records::ByteString::FromText("accountA");
  account.accountType = records::ByteString::FromText("typeA");
  answer(MSG_DDNS_ADD, RecordBytes(account));
  answer(MSG_DDNS_MODIFY, RecordBytes(account));
  answer(MSG_DDNS_STATUS, records::WriteStatusNotice({kAccountId, 2}));

  const uint16_t statusCodes[] = {MSG_ICMP_STATUS, MSG_HTTP_STATUS, MSG_FTP_STATUS,
                                  MSG_POP3_STATUS, MSG_IMAP_STATUS, MSG_SMTP_STATUS};
  for (size_t i = 0; i < CheckKinds().size(); ++i) {
    const CheckKind& kind = CheckKinds()[i];
    CheckFields check = NewCheck(kind);
    HeaderOf(check).id = kCheckId;
    HeaderOf(check).failoverTrigger = 1;
    const auto target = records::ByteString::FromText(kind.form == CheckForm::kUrl ? "http://checkA.invalid/"
                                                                                   : "checkA.invalid");
    if (auto* icmp = std::get_if<records::IcmpCheckFields>(&check)) icmp->target = target;
    if (auto* http = std::get_if<records::HttpCheckFields>(&check)) http->url = target;
    if (auto* greeting = std::get_if<records::GreetingCheckFields>(&check)) greeting->host = target;
    answer(kind.add, WriteCheck(check));
    answer(kind.modify, WriteCheck(check));
    answer(statusCodes[i], records::WriteStatusNotice({kCheckId, 4}));
  }

  records::NotificationMethodFields notifier;
  notifier.pluginId = plugins::kNotifierSmtp;
  notifier.settings = records::ByteString::FromBytes(Bytes{1});
  notifier.name = records::ByteString::FromText("notifierA");
  answer(MSG_NOTIF_ADD, RecordBytes(notifier));
  answer(MSG_NOTIF_MODIFY, RecordBytes(notifier));
  // A listed event and one the list does not show.
  plugins::EventMaskBytes mask{};
  plugins::EnableEvent(mask, plugins::EVT_NEW_IP_DETECTED, true);
  plugins::EnableEvent(mask, plugins::EVT_IP_DETECTION_OK, true);
  answer(MSG_EVENT_MASK, Bytes(mask.begin(), mask.end()));

  answer(MSG_LOG_LIMIT, U32Data(20001));
  answer(MSG_LOG_SIZE, U32Data(12345));
  answer(MSG_PROXY, TextData("proxyA.invalid:3128"));
  answer(MSG_VERSION_CHECK_DAYS, U32Data(91));
  answer(MSG_FORCED_UPDATE_DAYS, U32Data(17));
  answer(MSG_RETRY_LIMIT, U32Data(77));
  // An active node that was taken over, linked to its standby: Failback can be pressed.
  answer(MSG_HA_MODE, ha::WriteHaModeNotice(ha::HA_MODE_OFFLINE));

  ha::ActiveFields active;
  active.standbyAddress = Ipv4("10.9.8.7");
  active.standbyPort = 43210;
  active.shutdownAtFailover = 1;
  active.connectAtStartup = 1;
  active.computerId = ha::MakeField<128>("nodeA");
  active.interfaceMac = ha::MakeField<64>("0011AABBCCDD");
  persist::LeWriter activeBytes;
  ha::WriteActive(activeBytes, active);
  answer(MSG_ACTIVE_SETTINGS, activeBytes.Take());
  answer(MSG_IFLIST_ACTIVE, interfaces);
  answer(MSG_ACTIVE_LINK_STATE, U32Data(ha::HA_LINK_UP));

  ha::StandbyFields standby;
  standby.listenAddress = Ipv4("10.9.8.6");
  standby.port = 43211;
  standby.updateAllDns = 1;
  standby.listenAtStartup = 1;
  standby.interfaceMac = ha::MakeField<64>("5254000A0B0C");
  ha::MonitoredServer target;
  target.name = ha::MakeField<128>("targetA");
  standby.servers.push_back(target);
  persist::LeWriter standbyBytes;
  ha::WriteStandby(standbyBytes, standby);
  answer(MSG_STANDBY_SETTINGS, standbyBytes.Take());
  answer(MSG_IFLIST_STANDBY, interfaces);
  answer(MSG_STANDBY_LISTEN_STATE, U32Data(ha::HA_LISTENING));
  answer(MSG_TARGET_STATE, ha::WriteTargetStateNotice({ha::kTargetConnected, "targetA"}));

  answer(MSG_VERSION, U32Data(0x20305));
  answer(MSG_OS_VERSION, osversion::PackOsVersion({6, 1, 0, osversion::kOsPlatformLinux, "systemA"}));
  return answers;
}

// Texts only the first service's answers put on the pages.
const QStringList kFirstServiceTexts = {
    "methodA",       "203.0.113.9", "accountA",  "typeA",   "checkA.invalid", "notifierA",
    "20001",         "12345",       "proxyA.invalid:3128",  "Switched to offline", "nodeA",
    "10.9.8.7",      "43210",       "10.9.8.6",  "43211",   "targetA",        "5.3 build 2",
    "systemA"};

class NextService : public PagesOnAPeer {
 protected:
  void SetUp() override {
    PagesOnAPeer::SetUp();
    active = sheet.findChild<ActivePage*>("ActivePage");
    standby = sheet.findChild<StandbyPage*>("StandbyPage");
    notification = sheet.findChild<NotificationPage*>("NotificationPage");
    ASSERT_TRUE(active && standby && notification);
  }

  void HearTheFirstService() {
    for (const ProtocolMessage& answer : FirstServiceAnswers()) sheet.HandleServiceMessage(answer);
    const QStringList shown = ShownBySheet(sheet);
    // Every text of it is shown somewhere, so that the checks below can find it.
    for (const QString& text : kFirstServiceTexts) {
      EXPECT_TRUE(shown.join('\n').contains(text)) << text.toStdString();
    }
    ASSERT_TRUE(Find<QPushButton>(sheet, "ActivePage", "1009")->isEnabled());
  }

  // The requests the peer receives for `action`: those ahead of a sentinel sent after it.
  std::vector<ProtocolMessage> SentFor(const std::function<void()>& action) {
    action();
    sheet.SendRecord(ProtocolMessage(MSG_KIND_DATA, MSG_GET_VERSION));
    std::vector<ProtocolMessage> sent;
    PumpUntil([&] {
      for (ProtocolMessage& message : Requests(1)) sent.push_back(std::move(message));
      return !sent.empty() && sent.back().Code() == MSG_GET_VERSION;
    });
    EXPECT_TRUE(!sent.empty() && sent.back().Code() == MSG_GET_VERSION);
    if (!sent.empty()) sent.pop_back();
    return sent;
  }

  ActivePage* active = nullptr;
  StandbyPage* standby = nullptr;
  NotificationPage* notification = nullptr;
};

TEST_F(NextService, TheFirstServiceAnswersReachEveryRoute) {
  // The table above covers every answer that leaves something on a page; the others remove a
  // row, or open something once (a box, the log file) and only when asked.
  std::set<uint16_t> covered;
  for (const ProtocolMessage& answer : FirstServiceAnswers()) covered.insert(answer.Code());
  const std::set<uint16_t> leaveNothing = {MSG_DDNS_DELETE, MSG_IPDET_DELETE, MSG_NOTIF_DELETE, MSG_ICMP_DELETE,
                                           MSG_HTTP_DELETE, MSG_FTP_DELETE,   MSG_POP3_DELETE,  MSG_IMAP_DELETE,
                                           MSG_SMTP_DELETE, MSG_LOG_TEXT,     MSG_PASSWORD_CHANGED};
  for (const AnswerRoute& route : AnswerRoutes()) {
    EXPECT_TRUE(covered.count(route.code) || leaveNothing.count(route.code)) << route.code;
  }
}

// After the connection ends every page, and the version dialog, shows exactly what they show
// when no service was ever connected.
TEST_F(NextService, WhenTheConnectionEndsEveryPageShowsWhatItShowsWithoutAService) {
  ConsoleSheet fresh;
  AddStandardPages(fresh, root.path() + "/fresh.reg");
  fresh.DisconnectService();
  const QStringList withoutService = ShownBySheet(fresh);
  ASSERT_TRUE(TextsShown(withoutService, kFirstServiceTexts).isEmpty());

  ASSERT_NO_FATAL_FAILURE(HearTheFirstService());
  sheet.DisconnectService();
  const QStringList shown = ShownBySheet(sheet);
  EXPECT_EQ(TextsShown(shown, kFirstServiceTexts).join('\n').toStdString(), "");
  EXPECT_EQ(shown.join('\n').toStdString(), withoutService.join('\n').toStdString());
  // What the pages keep without showing it is forgotten as well.
  EXPECT_EQ(active->HaMode(), -1);
  EXPECT_EQ(active->LinkState(), -1);
  EXPECT_EQ(standby->HaMode(), -1);
  EXPECT_EQ(notification->Mask(), plugins::EventMaskBytes{});
  EXPECT_EQ(sheet.VersionInfo().ServiceVersion(), 0u);
}

// Connecting again while a connection is open ends that one first: the pages are empty before
// the new service answers.
TEST_F(NextService, ANewConnectionOverAnOpenOneClearsThePagesFirst) {
  ASSERT_NO_FATAL_FAILURE(HearTheFirstService());
  ASSERT_NO_FATAL_FAILURE(ConnectToPeer());
  ASSERT_TRUE(sheet.IsConnected());
  const QStringList shown = ShownBySheet(sheet);
  EXPECT_EQ(TextsShown(shown, kFirstServiceTexts).join('\n').toStdString(), "");
}

// On the next service, before its own answers have come, the pages' buttons send nothing of the
// first one: not its computer ID, not the events its list does not show, not a fail-over its
// mode allowed.
TEST_F(NextService, SavesOnTheNextServiceCarryNothingOfTheFirst) {
  ASSERT_NO_FATAL_FAILURE(HearTheFirstService());
  standby->OnAnswer(PageMessage::kHaMode, ProtocolMessage(MSG_KIND_DATA, MSG_HA_MODE,
                                                          ha::WriteHaModeNotice(ha::HA_MODE_STANDBY)));
  sheet.DisconnectService();
  ASSERT_NO_FATAL_FAILURE(ConnectToPeer());

  Find<view_common::IpAddressEdit>(sheet, "ActivePage", "1030")->setText("127.0.0.1");
  const auto activeSaved = SentFor([&] { active->Save(); });
  ASSERT_EQ(activeSaved.size(), 1u);
  ASSERT_EQ(activeSaved[0].Code(), MSG_SET_ACTIVE);
  EXPECT_EQ(ha::FieldText(ha::ReadActive(activeSaved[0].Data()).computerId), "");

  const auto maskSaved = SentFor([&] { notification->Save(); });
  ASSERT_EQ(maskSaved.size(), 1u);
  ASSERT_EQ(maskSaved[0].Code(), MSG_SET_EVENT_MASK);
  EXPECT_EQ(DataOf(maskSaved[0]), Bytes(plugins::EventMaskBytes().size(), 0));

  // The next service's standby record arrives ahead of its mode: a fail-over waits for the mode.
  ha::StandbyFields next;
  ha::MonitoredServer target;
  target.name = ha::MakeField<128>("targetB");
  next.servers.push_back(target);
  persist::LeWriter bytes;
  ha::WriteStandby(bytes, next);
  SentFor([&] { Answer(MSG_STANDBY_SETTINGS, bytes.Take()); });  // its target's state, its interfaces
  standby->Targets().setCurrentItem(standby->Targets().topLevelItem(0));
  Boxes boxes(BoxAnswer::kYes);
  EXPECT_TRUE(SentFor([&] { standby->Failover(); }).empty());
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].text, "Please, select Standby (Reserve) status, first!");
}

}  // namespace
}  // namespace velmora::tessaly
