// The plug-in views end to end: through the console's account and notification dialogs hosting
// the real views of UpdateView.so, BrantixView.so, SolvaneView.so and NotificationView.so, an
// account or a notifier is configured on a real velmora service, and the service's worker acts on
// exactly those settings: the request the loopback provider sees, the mail aiosmtpd receives.
// And every view of the five libraries hosted as the console hosts it, whole.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QTest>
#include <map>
#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>
#include <mutex>
#include <string>
#include <vector>

#include "console/ddns/ddns_accounts_page.h"
#include "console/ipdetection/ip_detection_page.h"
#include "console/notification/notification_page.h"
#include "console/tests/console_fixture.h"
#include "console/tests/event_pump.h"
#include "console/tests/dialog_driving.h"
#include "console/tests/list_rows.h"
#include "console/viewhost/method_config_dialog.h"
#include "console/viewhost/view_descriptor.h"
#include "platform/persist/le_writer.h"
#include "plugins/source/settings/local_settings.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "testsupport/provider_server/provider_server.h"
#include "testsupport/qt/screenshot.h"
#include "testsupport/qt/tab_stops.h"
#include "testsupport/smtp_sink/smtp_sink.h"

namespace velmora::tessaly {
namespace {

using namespace testing;
using view_common::BoxAnswer;
using view_common::BoxIcon;
using velmora::testing::ProviderServer;
using velmora::testing::ReceivedRequest;
using velmora::testing::SaveScreenshot;
using velmora::testing::ScriptedResponse;

constexpr const char* kRemoteView = "Remote IP Detection";

class ViewsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    shared = SharedService::Get();
    ASSERT_TRUE(shared);
    ASSERT_TRUE(WriteConsoleSettings(shared->SettingsPath(), shared->Port(), shared->Password()));
    sheet = OpenConsole(shared->SettingsPath());
    ASSERT_TRUE(WaitLoggedIn(*sheet));
    detection = sheet->findChild<IpDetectionPage*>("IpDetectionPage");
    ASSERT_TRUE(detection);
    sheet->SendRecord(wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_SET_PROXY,
                                            wire::TextData(provider.ProxySetting())));
  }
  void TearDown() override {
    if (!sheet) return;
    if (const int row = RowNamed(detection->List(), kRemoteView); row >= 0) {
      SelectRow(detection->List(), row);
      detection->Delete();
      EXPECT_TRUE(PumpUntil([&] { return RowCount(detection->List()) == 0; }));
    }
    sheet->SendRecord(wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_SET_PROXY));
  }

  // A web-page detection method, added as the detection page's dialog would.
  int AddDetectionMethod() {
    records::IpDetectionMethodFields method;
    method.pluginId = 1;
    method.interval = 600;
    method.settings = records::ByteString::FromBytes(std::vector<uint8_t>{0, 0});
    method.name = records::ByteString::FromText(kRemoteView);
    persist::LeWriter writer;
    records::WriteFields(writer, method);
    sheet->SendRecord(wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_IPDET_ADD, writer.Take()));
    int row = -1;
    EXPECT_TRUE(PumpUntil([&] { return (row = RowNamed(detection->List(), kRemoteView)) >= 0; }));
    return row;
  }

  // Has the method check now and waits for the address it detected.
  bool DetectAddress(int row) {
    SelectRow(detection->List(), row);
    detection->CheckIp();
    return PumpUntil([&] { return Cell(detection->List(), row, 1) == kServedAddress; }, std::chrono::seconds(20));
  }

  SharedService* shared = nullptr;
  Boxes boxes{BoxAnswer::kYes};
  // What the provider's handler answers requests starting with `providerPrefix`; others get the
  // address page. Set by the test, read on the server's thread.
  std::mutex answerMutex;
  std::string providerPrefix, providerReply;
  ProviderServer provider;
  std::unique_ptr<ConsoleSheet> sheet;
  IpDetectionPage* detection = nullptr;
};

// One thing typed or clicked on a hosted face.
struct FaceInput {
  const char* id;
  const char* text;  // null: click the button
};

void WorkFace(QDialog& dialog, const std::vector<FaceInput>& inputs) {
  for (const FaceInput& input : inputs) {
    if (input.text) {
      SetEdit(dialog, input.id, input.text);
    } else {
      auto* button = dialog.findChild<QPushButton*>(input.id);
      ASSERT_TRUE(button) << input.id;
      button->click();
    }
  }
}

struct AccountCase {
  const char* library;
  const char* accountType;  // the view's display name in the account dialog
  std::vector<FaceInput> face;
  const char* providerPrefix;  // requests starting so are the provider's; others the address page's
  std::string url;             // the update request the provider must see
  std::string authorization;   // its Authorization header ("" for none)
  std::string reply;           // the provider's answer, an OK one
  const char* screenshot;
};

std::vector<AccountCase> AccountCases() {
  const std::string address = kServedAddress;
  return {
      {"Update", "DynDns (Custom)",
       {{"201", "home.example.org"}, {"205", nullptr}, {"202", "me@example.org"}, {"203", "p:ss w&rd"}},
       "http://members.dyndns.org/",
       "http://members.dyndns.org/nic/update?system=custom&hostname=home.example.org&myip=" + address +
           "&offline=NO",
       "Basic " + QByteArray("me@example.org:p:ss w&rd").toBase64().toStdString(),
       "good " + address + "\r\n", "EndToEndDynDnsCustom"},
      {"Brantix", "EuroDynDns",
       {{"201", "euro.example.org"}, {"204", nullptr}, {"202", "euro-user"}, {"203", "euro-pw"}},
       "http://update.eurodyndns.org/",
       "http://update.eurodyndns.org/update/?hostname=euro.example.org&myip=" + address,
       "Basic " + QByteArray("euro-user:euro-pw").toBase64().toStdString(), "good " + address + "\n",
       "EndToEndEuroDynDns"},
      {"Solvane", "DtDNS",
       {{"201", "dt.example.org"}, {"202", "dt-pw"}},
       "http://www.dtdns.com/",
       "http://www.dtdns.com/api/autodns.cfm?id=dt.example.org&pw=dt-pw&ip=" + address + "&client=Velmora",
       "", "Host dt.example.org now points to " + address + ".", "EndToEndDtDns"},
  };
}

// First: the address is new to the service only once.
TEST_F(ViewsEndToEnd, AnEmailNotifierConfiguredThroughItsViewMailsTheEventToItsRecipient) {
  velmora::testing::SmtpSink sink("mailer", "mail-secret");
  ASSERT_NE(sink.port(), 0) << sink.Log();
  ServeAddressPage(provider);
  auto* page = sheet->findChild<NotificationPage*>("NotificationPage");
  ASSERT_TRUE(page);
  ASSERT_TRUE(PumpUntil([&] { return !page->WaitingForList(); }));
  sheet->Tabs().setCurrentWidget(page);
  const std::string port = std::to_string(sink.port());
  bool hosted = false;
  {
    Dialogs dialogs([&](QDialog& dialog) {
      if (dialog.objectName() == "MethodConfigDialog") {
        hosted = true;
        WorkFace(dialog, {{"201", "127.0.0.1"},
                          {"202", "mailer"},
                          {"203", "mail-secret"},
                          {"204", "velmora@example.org"},
                          {"205", "admin@example.org"},
                          {"217", port.c_str()}});
        auto* custom = dialog.findChild<QCheckBox*>("218");
        EXPECT_TRUE(custom);
        if (custom) custom->setChecked(true);
        EXPECT_FALSE(SaveScreenshot(&dialog, "EndToEndSmtpNotifier").empty());
        return ClickOk(dialog);
      }
      ASSERT_EQ(dialog.windowTitle(), "Notifications");
      auto* kinds = dialog.findChild<QComboBox*>("1000");
      int smtp = -1;
      for (int i = 0; i < kinds->count(); ++i) {
        if (kinds->itemText(i).contains("mail", Qt::CaseInsensitive) ||
            kinds->itemText(i).contains("SMTP", Qt::CaseInsensitive)) {
          smtp = i;
        }
      }
      ASSERT_GE(smtp, 0) << "no e-mail notifier offered";
      kinds->setCurrentIndex(smtp);
      dialog.findChild<QPushButton*>("1001")->click();
      EXPECT_EQ(dialog.findChild<QLabel*>("1019")->text(), "[Method is configured]");
      ClickOk(dialog);
      EXPECT_FALSE(dialog.isVisible());
    });
    page->findChild<QPushButton*>("1004")->click();
  }
  EXPECT_TRUE(hosted);
  QTreeView& methods = page->Methods();
  ASSERT_TRUE(PumpUntil([&] { return RowCount(methods) == 1; }));

  // Only a new address is notified.
  QTreeWidget& events = page->Events();
  for (int i = 0; i < events.topLevelItemCount(); ++i) events.topLevelItem(i)->setCheckState(0, Qt::Unchecked);
  QTreeWidgetItem* newAddress = events.findItems("New IP detected", Qt::MatchExactly).value(0);
  ASSERT_TRUE(newAddress);
  newAddress->setCheckState(0, Qt::Checked);
  page->findChild<QPushButton*>("1001")->click();

  const int method = AddDetectionMethod();
  ASSERT_GE(method, 0);
  ASSERT_TRUE(DetectAddress(method));
  ASSERT_TRUE(PumpUntil([&] { return !sink.Messages().empty(); }, std::chrono::seconds(20))) << sink.Log();
  const auto mails = sink.Messages();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"admin@example.org"});
  EXPECT_EQ(mails[0].mailFrom, "velmora@example.org");
  EXPECT_EQ(mails[0].authUser, "mailer");
  EXPECT_NE(mails[0].raw.find(kServedAddress), std::string::npos) << mails[0].raw;

  SelectRow(methods, 0);
  page->Delete();
  ASSERT_TRUE(PumpUntil([&] { return RowCount(methods) == 0; }));
}

TEST_F(ViewsEndToEnd, AnAccountConfiguredThroughEachLibrarysViewIsUpdatedWithExactlyThoseSettings) {
  provider.SetHandler([this](const ReceivedRequest& request) {
    std::lock_guard<std::mutex> lock(answerMutex);
    if (!providerPrefix.empty() && request.target.rfind(providerPrefix, 0) == 0) {
      return ScriptedResponse::WithLength(200, providerReply);
    }
    return ScriptedResponse::WithLength(
        200, std::string("<html><body>Current IP Address: ") + kServedAddress + "</body></html>");
  });
  auto* accounts = sheet->findChild<DdnsAccountsPage*>("DdnsAccountsPage");
  ASSERT_TRUE(accounts);
  ASSERT_TRUE(PumpUntil([&] { return !accounts->WaitingForList(); }));
  const int method = AddDetectionMethod();
  ASSERT_GE(method, 0);
  ASSERT_TRUE(DetectAddress(method));
  sheet->Tabs().setCurrentWidget(accounts);
  QTreeView& list = accounts->List();

  for (const AccountCase& c : AccountCases()) {
    SCOPED_TRACE(c.library);
    {
      std::lock_guard<std::mutex> lock(answerMutex);
      providerPrefix = c.providerPrefix;
      providerReply = c.reply;
    }
    const size_t before = provider.Requests().size();
    bool hosted = false;
    {
      Dialogs dialogs([&](QDialog& dialog) {
        if (dialog.objectName() == "MethodConfigDialog") {
          hosted = true;
          WorkFace(dialog, c.face);
          EXPECT_FALSE(SaveScreenshot(&dialog, c.screenshot).empty());
          return ClickOk(dialog);
        }
        ASSERT_EQ(dialog.windowTitle(), "Accounts");
        auto* types = dialog.findChild<QComboBox*>("1000");
        ASSERT_GE(types->findText(c.accountType), 0) << "the view is not offered";
        types->setCurrentIndex(types->findText(c.accountType));
        dialog.findChild<QPushButton*>("1001")->click();
        EXPECT_EQ(dialog.findChild<QLabel*>("1019")->text(), "[Method is configured]");
        SetEdit(dialog, "1002", c.accountType);
        dialog.findChild<QComboBox*>("1018")->setCurrentIndex(0);
        ClickOk(dialog);
        EXPECT_FALSE(dialog.isVisible());
      });
      accounts->findChild<QPushButton*>("1001")->click();
    }
    EXPECT_TRUE(hosted);
    int row = -1;
    ASSERT_TRUE(PumpUntil([&] { return (row = RowNamed(list, c.accountType)) >= 0; }));
    EXPECT_EQ(Cell(list, row, 1), c.accountType);

    SelectRow(list, row);
    accounts->ForceUpdate();
    ASSERT_TRUE(PumpUntil([&] { return Cell(list, row, 2) != "Unknown!"; }, std::chrono::seconds(20)));
    EXPECT_EQ(Cell(list, row, 2), "OK!");
    std::vector<velmora::testing::ProviderRequest> updates;
    for (const auto& request : provider.Requests()) {
      if (request.url.rfind(c.providerPrefix, 0) == 0) updates.push_back(request);
    }
    EXPECT_GT(provider.Requests().size(), before);
    // The new account's own update and the forced one: each carries exactly the face's settings.
    ASSERT_GE(updates.size(), 1u);
    EXPECT_LE(updates.size(), 2u);
    for (const auto& update : updates) {
      EXPECT_EQ(update.url, c.url);
      EXPECT_EQ(update.Header("Authorization"), c.authorization);
    }

    accounts->findChild<QPushButton*>("1009")->click();
    ASSERT_TRUE(PumpUntil([&] { return RowCount(list) == 0; }));
  }
}

// Every view the installation lists, of all five libraries, in the method configuration dialog:
// no control of its face reaches outside the view area (an edit's right edge, a drop-down's
// arrow, a group box's bottom), and a picture of each for review.
TEST(ViewHost, EveryViewOfEveryLibraryFitsTheViewArea) {
  ASSERT_TRUE(SharedService::Get());
  std::map<std::string, int> viewsOfLibrary;
  for (const ViewKind kind : {ViewKind::kSource, ViewKind::kUpdate, ViewKind::kNotification}) {
    for (const ViewDescriptor& view : ReadViewDescriptors(kind)) {
      SCOPED_TRACE(view.progId);
      ++viewsOfLibrary[view.progId.substr(0, view.progId.find('.'))];
      MethodConfigDialog dialog(view.progId, std::nullopt, {});
      dialog.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
      QWidget* host = dialog.findChild<QWidget*>("ViewHost");
      QWidget* face = dialog.Face();
      ASSERT_TRUE(host && face);
      const QRect area = host->rect();
      EXPECT_TRUE(area.contains(QRect(face->mapTo(host, QPoint(0, 0)), face->size())));
      for (QWidget* control : face->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(host)) continue;
        const QRect shown(control->mapTo(host, QPoint(0, 0)), control->size());
        EXPECT_TRUE(area.contains(shown))
            << control->metaObject()->className() << " " << control->objectName().toStdString() << " at "
            << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height() << " outside "
            << area.width() << "x" << area.height();
      }
      EXPECT_FALSE(SaveScreenshot(&dialog, "View" + view.progId).empty());
    }
  }
  for (const char* library : {"Source", "Update", "Brantix", "Solvane", "Notification"}) {
    EXPECT_GT(viewsOfLibrary[library], 0) << library;
  }
}

// Every view hosted as the console hosts it opens with the focus on its first control, not on
// the host's OK; Tab goes through the view's controls in the order they stand, then OK and
// Cancel, and back to the first.
TEST(ViewHost, EveryViewOpensAtItsFirstControlAndTabFollowsTheOrderTheyStandIn) {
  ASSERT_TRUE(SharedService::Get());
  std::map<std::string, QStringList> stops;
  for (const ViewKind kind : {ViewKind::kSource, ViewKind::kUpdate, ViewKind::kNotification}) {
    for (const ViewDescriptor& view : ReadViewDescriptors(kind)) {
      SCOPED_TRACE(view.progId);
      MethodConfigDialog dialog(view.progId, std::nullopt, {});
      ASSERT_TRUE(velmora::testing::ShowActive(&dialog));
      std::vector<QWidget*> expected = velmora::testing::ControlsAsTheyStand(dialog.Face());
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(velmora::testing::FocusedControl(), expected.front());
      expected.push_back(dialog.findChild<QWidget*>("OK"));
      expected.push_back(dialog.findChild<QWidget*>("Cancel"));
      const auto visited = velmora::testing::TabStops();
      EXPECT_EQ(velmora::testing::Ids(visited).join(' ').toStdString(),
                velmora::testing::Ids(expected).join(' ').toStdString());
      stops[view.progId] = velmora::testing::Ids(visited);
    }
  }
  // The controls that stood out of their place: the filter edit right after the choice it stands
  // beside (the choice of the three ways is one stop), the port after the box that turns it on,
  // the script view starting at its first control.
  EXPECT_EQ(stops["Source.Local"],
            (QStringList{"217", "220", "221", "203", "205", "218", "219", "211", "OK", "Cancel"}));
  EXPECT_EQ(stops["Notification.SMTPView"],
            (QStringList{"201", "202", "203", "204", "205", "216", "218", "217", "OK", "Cancel"}));
  EXPECT_EQ(stops["Notification.VBSView"].mid(0, 3), (QStringList{"213", "208", "202"}));
}

// The local-interface view's fixed address typed with an octet over 255: every keystroke stays,
// and OK names the field in a box and keeps the host open with the settings it started with;
// mended, the address typed is the address stored. (The view module shows its own box.)
TEST(ViewHost, AnOctetOver255KeepsTheLocalViewOpenUntilTheAddressIsMended) {
  ASSERT_TRUE(SharedService::Get());
  MethodConfigDialog dialog("Source.Local", std::nullopt, {});
  ASSERT_TRUE(velmora::testing::ShowActive(&dialog));
  dialog.findChild<QAbstractButton*>("206")->click();
  auto* address = dialog.findChild<QLineEdit*>("218");
  ASSERT_TRUE(address);
  address->selectAll();
  QTest::keyClicks(address, "10.1.2.300");
  EXPECT_EQ(address->text(), "10.1.2.300");
  dialog.findChild<QPushButton*>("OK")->click();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(dialog.Settings());
  const auto boxes = dialog.findChildren<QMessageBox*>();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0]->isVisible());
  EXPECT_EQ(boxes[0]->text(), "\"10.1.2.300\" in \"IP:\" is not a complete address: type four numbers from 0 to "
                              "255, separated by dots.");
  EXPECT_EQ(dialog.focusWidget(), address);
  boxes[0]->accept();

  QTest::keyClick(address, Qt::Key_Backspace);
  EXPECT_EQ(address->text(), "10.1.2.30");
  dialog.findChild<QPushButton*>("OK")->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  ASSERT_TRUE(dialog.Settings());
  const auto settings = source::ReadLocalSettings(*dialog.Settings());
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->mode, source::kLocalFixedAddress);
  const uint8_t* octets = reinterpret_cast<const uint8_t*>(&settings->fixedAddress);
  EXPECT_EQ(std::vector<int>(octets, octets + 4), (std::vector<int>{10, 1, 2, 30}));
}

}  // namespace
}  // namespace velmora::tessaly
