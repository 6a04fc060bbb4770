// End to end with the real velmora program under a temporary machine root, after the real
// installation step has registered Source.so and Notification.so: the console adds a notification
// method of each kind and ticks "New IP detected"; a detection through the web-page method finds a
// new address (on a loopback stand-in for the page), and the event is mailed to a real SMTP server,
// starts a program and runs a script procedure that writes a file. A method whose server refuses
// leaves the failure line in the service's log.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>

#include <mutex>

#include "platform/persist/atomic_file.h"
#include "platform/persist/le_writer.h"
#include "plugins/common/event_table.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/notification/settings/cmd_settings.h"
#include "plugins/notification/settings/smtp_settings.h"
#include "plugins/notification/settings/vbs_settings.h"
#include "service/engine/records/ip_detection_method.h"
#include "service/engine/records/list_codec.h"
#include "service/engine/records/notification_method.h"
#include "service/engine/settings/conf_file.h"
#include "service/engine/settings/service_settings.h"
#include "protocol/wire/message_codes.h"
#include "testsupport/child_process.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/installed_modules.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/provider_server/provider_server.h"
#include "testsupport/smtp_sink/smtp_sink.h"
#include "testsupport/system_user/system_user.h"
#include "testsupport/temp_root.h"

namespace velmora::notification {
namespace {

using namespace std::chrono_literals;
using Data = std::vector<uint8_t>;

// Runs the whole service end to end. SetUp installs the two modules into a temporary machine root,
// writes one web-page detection method and a proxy setting into the data folder, starts the
// service and logs a console in. The test enables the new-address event and adds mail, program and
// script methods through the console. Each Detect swaps the address the loopback page serves and
// then asks the service to run detection. Results are read back from the SMTP sink, from the files
// the program and script write, and from the service's log.
constexpr char kMailUser[] = "mailbot";
constexpr char kMailPassword[] = "m4il-Pass";
constexpr char kMethodName[] = "Web page";
constexpr char kPage[] = "http://checkip.dyndns.org/";

// Serialises one 32-bit value through LeWriter; it is the payload of MSG_IPDET_RUN, naming the
// detection plugin to run.
Data U32Data(uint32_t v) {
  persist::LeWriter w;
  w.WriteU32(v);
  return w.Take();
}

// Encodes a notification method record the way the console sends it. SendMethod compares the
// service's reply against these same bytes, so any field the service changed would show as a
// mismatch.
Data MethodRecord(uint32_t pluginId, const std::string& name, const Data& settings) {
  records::NotificationMethodFields fields;
  fields.pluginId = pluginId;
  fields.settings = records::ByteString::FromBytes(settings);
  fields.name = records::ByteString::FromText(name);
  persist::LeWriter w;
  records::WriteFields(w, fields);
  return w.Take();
}

// Members are built in declaration order, so the root, sink and page server exist before velmora,
// which is built on root. SetUp fills the data folder before Start.
class NotificationProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    // A zero port is taken as a sink that failed to start, and its log is printed with the
    // failure.
    ASSERT_NE(sink.port(), 0) << sink.Log();
    // The handler runs on the server's side and reads address, which Detect writes from the test,
    // so both take mutex. Only the page target answers 200; any other target gets 404, so a
    // detection that asks elsewhere finds no address.
    internet.SetHandler([this](const testing::ReceivedRequest& request) {
      std::lock_guard lock(mutex);
      if (request.target != kPage) return testing::ScriptedResponse::WithLength(404, "");
      return testing::ScriptedResponse::WithLength(200, "<html><body>Current IP Address: " + address +
                                                            "</body></html>\r\n");
    });
    // An empty string back from InstallModules means the installation step went through; anything
    // else is its error text.
    ASSERT_EQ(testing::InstallModules(root.path(), {"Source.so", "Notification.so"},
                                      {SOURCE_COMPONENT_LIST, NOTIFICATION_COMPONENT_LIST}),
              "");

    engine::ServiceSettings folders;  // makes the data folders
    const std::string data = folders.GetDataFolder();
    records::IpDetectionMethodFields method;
    method.pluginId = plugins::kSourceRemote;
    method.interval = 86400;
    method.settings = records::ByteString::FromBytes(Data{0, 0});  // the page of row 0
    method.name = records::ByteString::FromText(kMethodName);
    // The detection list holds this single method and is written before Start, so it is in place
    // when the service starts.
    engine::ListEncoder list;
    list.Append(engine::IpDetectionMethod(method));
    ASSERT_TRUE(persist::WriteFileAtomic(data + "ipdet.dat", std::move(list).Finish()));
    engine::ConfData conf;
    // Sends the service's outgoing HTTP through the test server, so detection reaches the loopback
    // page.
    conf.proxy = internet.ProxySetting();
    ASSERT_TRUE(persist::WriteFileAtomic(data + "Conf.dat", engine::EncodeConf(conf)));

    ASSERT_TRUE(velmora.Start({}, internet.TrustEnvironment())) << velmora.Log();
    ASSERT_TRUE(console.Connect(velmora.Port()));
    ASSERT_TRUE(console.Login(velmora.Password()));
  }

  void TickNewAddressEvent() {
    // The mask starts all clear, so only the new-address event is enabled. The read-back through
    // MSG_EVENT_MASK must equal the bytes that were set.
    plugins::EventMaskBytes mask{};
    plugins::EnableEvent(mask, plugins::EVT_NEW_IP_DETECTED, true);
    ASSERT_TRUE(console.Send(wire::MSG_SET_EVENT_MASK, Data(mask.begin(), mask.end())));
    ASSERT_TRUE(console.Send(wire::MSG_EVENT_MASK));
    const auto answer = console.Expect(wire::MSG_KIND_DATA, wire::MSG_EVENT_MASK);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(Data(answer->Data().begin(), answer->Data().end()), Data(mask.begin(), mask.end()));
  }

  // Sends an add or modify command with the encoded record and waits for a data reply carrying the
  // same code. The reply must repeat the record byte for byte.
  void SendMethod(uint16_t code, uint32_t pluginId, const std::string& name, const Data& settings) {
    const Data record = MethodRecord(pluginId, name, settings);
    ASSERT_TRUE(console.Send(code, record));
    const auto answer = console.Expect(wire::MSG_KIND_DATA, code);
    ASSERT_TRUE(answer.has_value()) << name;
    EXPECT_EQ(Data(answer->Data().begin(), answer->Data().end()), record);
  }

  // Points the mail method at the sink on loopback, using the sink's port as the custom port. Only
  // the password varies, so the later refused case differs from the working one in that field
  // alone.
  Data MailSettings(const std::string& password) const {
    return WriteSmtpSettings({"127.0.0.1", kMailUser, password, "velmora@example.test", "admin@example.test", false,
                              static_cast<int32_t>(sink.port()), true});
  }

  // The address is changed before MSG_IPDET_RUN goes out, so the page already serves it when the
  // service fetches. Sending only starts the run, so callers wait for its effects.
  void Detect(const std::string& newAddress) {
    {
      std::lock_guard lock(mutex);
      address = newAddress;
    }
    ASSERT_TRUE(console.Send(wire::MSG_IPDET_RUN, U32Data(plugins::kSourceRemote)));
  }

  std::string Path(const std::string& name) const { return root.path() + "/" + name; }

  testing::TempMachineRoot root;
  testing::SmtpSink sink{kMailUser, kMailPassword};
  testing::ProviderServer internet;
  // Guards address, which is shared between Detect and the page handler.
  std::mutex mutex;
  std::string address;
  // Declared after root, so it is built from an existing root and destroyed before it.
  testing::VelmoraUnderTest velmora{root};
  testing::ConsoleClient console;
};

// Three methods share one event. The first detection must produce exactly one mail, the program's
// report and the script's file. Then only the mail method is broken, and a second detection must
// log its failure without sending anything.
TEST_F(NotificationProcess, ANewAddressIsMailedStartsAProgramAndRunsAScript) {
  ASSERT_NO_FATAL_FAILURE(TickNewAddressEvent());
  ASSERT_NO_FATAL_FAILURE(SendMethod(wire::MSG_NOTIF_ADD, plugins::kNotifierSmtp, "Mail", MailSettings(kMailPassword)));
  const std::string report = Path("program-report");
  // The probe program is given the report path followed by an argument; the check further down
  // looks for that argument in what the probe wrote.
  std::vector<CmdEntry> programs = {
      {plugins::EVT_NEW_IP_DETECTED, testing::IdentityProbePath(), report + " new-address", "", "", ""}};
  // With a user made by the test (as root), a second program runs as that user, logged on through
  // the PAM policy that velmora-setup put in place.
  testing::TestSystemUser user;
  const std::string userReport = user.home() + "/report";
  // Without a test user, the second entry is left out and only the first program is checked.
  if (user.available()) {
    programs.push_back({plugins::EVT_NEW_IP_DETECTED, testing::IdentityProbePath(), userReport, user.name(), ".",
                        user.password()});
  }
  ASSERT_NO_FATAL_FAILURE(
      SendMethod(wire::MSG_NOTIF_ADD, plugins::kNotifierCommand, "Program", WriteCmdSettings(programs)));
  const std::string written = Path("script-output.txt");
  // The output path is spliced into the script, so the file lands inside the temporary root where
  // the test can read it.
  const std::string script = "Sub OnNewAddress\r\n"
                             "  Dim fso, f\r\n"
                             "  Set fso = CreateObject(\"Scripting.FileSystemObject\")\r\n"
                             "  Set f = fso.CreateTextFile(\"" + written + "\", True)\r\n"
                             "  f.WriteLine \"the address changed\"\r\n"
                             "  f.Close\r\n"
                             "End Sub\r\n";
  ASSERT_NO_FATAL_FAILURE(SendMethod(wire::MSG_NOTIF_ADD, plugins::kNotifierScript, "Script",
                                     WriteVbsSettings({script, {{plugins::EVT_NEW_IP_DETECTED, "OnNewAddress"}}})));

  ASSERT_NO_FATAL_FAILURE(Detect("203.0.113.7"));
  // The mail gets the longest wait. The program and script are run for the same event, so the
  // shorter waits that follow find their files.
  EXPECT_TRUE(testing::WaitFor([&] { return sink.Messages().size() == 1; }, 30s)) << velmora.Log() << sink.Log();
  EXPECT_TRUE(testing::WaitFor([&] { return persist::ReadTextFile(report).has_value(); }, 10s)) << velmora.Log();
  EXPECT_TRUE(testing::WaitFor([&] { return persist::ReadTextFile(written).has_value(); }, 10s)) << velmora.Log();

  const auto mails = sink.Messages();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].authUser, kMailUser);
  EXPECT_EQ(mails[0].Header("Subject"), "New IP detected *** Velmora event generated");
  ASSERT_EQ(mails[0].parts.size(), 1u);
  // Only the start of the body is compared: the method name comes first, then the detected
  // address, each in angle brackets.
  EXPECT_THAT(mails[0].parts[0].decoded,
              ::testing::StartsWith(std::string("<New IP detected> event occurred with following parameters: <") +
                                    kMethodName + ">, <203.0.113.7>.\r\n"));
  EXPECT_NE(persist::ReadTextFile(report).value_or("").find("arg:new-address\n"), std::string::npos);
  if (user.available()) {
    EXPECT_TRUE(testing::WaitFor([&] { return persist::ReadTextFile(userReport).has_value(); }, 10s)) << velmora.Log();
    const auto account = ::getpwnam(user.name().c_str());
    ASSERT_NE(account, nullptr);
    // The probe's report must contain the uid of the test user's account, which shows the program
    // ran as that user.
    EXPECT_NE(persist::ReadTextFile(userReport).value_or("").find("\nuid:" + std::to_string(account->pw_uid) + "\n"),
              std::string::npos);
  } else {
    std::printf("not run as another user: %s\n", user.whyNot().c_str());
  }
  EXPECT_EQ(persist::ReadTextFile(written), "the address changed\r\n");
  // No failure line appears at this point, so the failure checked later comes from the changed
  // password alone.
  EXPECT_EQ(velmora.Log().find("Failed to send a notification"), std::string::npos) << velmora.Log();

  // The mail method is changed to a password the server refuses: the next event's failure is
  // logged with the server's reason, and the password appears nowhere in the log.
  ASSERT_NO_FATAL_FAILURE(
      SendMethod(wire::MSG_NOTIF_MODIFY, plugins::kNotifierSmtp, "Mail", MailSettings("refused-Pass")));
  // The address differs from the first one, so this detection finds a new address again and raises
  // the event.
  ASSERT_NO_FATAL_FAILURE(Detect("203.0.113.8"));
  // In the log line the address comes before the method name, the reverse of the mail body's
  // order, and the line ends with the server's refusal reply.
  const std::string expected = std::string("Failed to send a notification for event <New IP detected> with "
                                           "parameters: <203.0.113.8> and <") +
                               kMethodName + ">. Error: SmtpError : 530 5.7.0 Authentication required";
  EXPECT_TRUE(testing::WaitFor([&] { return velmora.Log().find(expected) != std::string::npos; }, 30s))
      << velmora.Log();
  // The failure is logged, but the refused password must not appear anywhere in the log.
  EXPECT_EQ(velmora.Log().find("refused-Pass"), std::string::npos);
  // The count is still one, so the refused send added no mail.
  EXPECT_EQ(sink.Messages().size(), 1u);
  // A zero exit status after the failed send shows the service kept running.
  EXPECT_EQ(velmora.Stop(), 0);
}

}  // namespace
}  // namespace velmora::notification
