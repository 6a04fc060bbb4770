// The stop of a real velmora program (SIGTERM) while everything that could hold it is under way:
// a greeting check of a server that never speaks and one of a server that drips a byte every
// 5 s (each with a time-out of 300 s), a link check of a dripping web server, an update whose
// provider never answers, and a notification script waiting for a program of 300 s. The program
// ends within seconds, cleanly, with every list change acknowledged before the stop on disk; the
// script's program is left running on its own.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/persist/atomic_file.h"
#include "plugins/common/event_table.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/common/settings_record.h"
#include "plugins/notification/settings/vbs_settings.h"
#include "plugins/update/worker/dyndns_obj.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "service/engine/core/tests/engine_fixture.h"
#include "service/engine/records/list_codec.h"
#include "testsupport/console/update_process.h"
#include "testsupport/http_server/http_test_server.h"
#include "testsupport/line_server/scripted_line_server.h"

namespace velmora::program {

using namespace engine;
namespace {

using namespace std::chrono_literals;
using Data = std::vector<uint8_t>;
using testing::LineStep;
using testing::ReceivedRequest;
using testing::ScriptedLineServer;
using testing::ScriptedResponse;

constexpr uint32_t kLongTimeout = 300;  // seconds, as an administrator may store it
constexpr char kHealthyLink[] = "http://healthy.invalid/";
constexpr char kDrippingLink[] = "http://dripping.invalid/";

Data GreetingCheck(ListType list, uint16_t port, const std::string& host = "127.0.0.1") {
  auto fields = records::NewGreetingCheckFields(list);
  fields.host = records::ByteString::FromText(host);
  fields.port = port;
  fields.timeout = kLongTimeout;
  return Bytes(fields);
}

Data HttpCheck(const std::string& url) {
  records::HttpCheckFields fields;
  fields.url = records::ByteString::FromText(url);
  return Bytes(fields);
}

// A DynDns account of the web-page method.
records::DdnsAccountFields DynDnsAccount() {
  plugins::SettingsWriter record;
  record.U32(1);  // https
  record.List({"home.example.org"}, plugins::TextForm::WithoutZero);
  record.U32(0);  // not offline
  record.Text("home", plugins::TextForm::WithoutZero);
  record.Text("secret", plugins::TextForm::WithoutZero);
  return testing::WebPageAccount(plugins::kDynDnsCustom, "home", "DynDns (Custom)", record.Take());
}

// The records of a list file as the service wrote it, in file order.
template <typename Record>
std::vector<std::shared_ptr<Record>> ListOnDisk(const std::string& dataFolder, ListType list) {
  return engine::DecodeList<Record>(
      persist::ReadFile(dataFolder + std::string(records::ListFileName(list))).value_or(Data{}), list);
}

// The targets of a check list file, in file order.
template <typename Record>
std::vector<std::string> TargetsOnDisk(const std::string& dataFolder, ListType list) {
  std::vector<std::string> targets;
  for (const auto& check : ListOnDisk<Record>(dataFolder, list)) targets.push_back(check->CopyTarget().value_or(""));
  return targets;
}

class StopProcess : public testing::UpdateProcessTest {
 protected:
  // Sends a list request and waits for its answer: the change is acknowledged.
  void Acknowledged(uint16_t code, Data data) {
    ASSERT_TRUE(console_.Send(code, data));
    ASSERT_TRUE(console_.Expect(wire::MSG_KIND_DATA, code, 10s).has_value()) << code;
  }
  std::string Path(const std::string& name) const { return root_.path() + "/" + name; }
};

TEST_F(StopProcess, EndsWithinSecondsWhateverRunsAndKeepsEveryAcknowledgedChange) {
  // Every request goes through the service's proxy, the loopback Internet: the provider never
  // answers the update (over https), one web server is healthy and the other drips a byte every
  // 5 s.
  testing::LoopbackInternet internet({std::string(update::kDynDnsUpdateHost)},
                                     [](const ReceivedRequest& request, const std::string&) {
                                       if (request.target == kHealthyLink) return ScriptedResponse::WithLength(200, "");
                                       if (request.target == kDrippingLink) return ScriptedResponse::Dripping(5s);
                                       return ScriptedResponse::Silent();
                                     });
  internet.SetAddress("203.0.113.7");
  ASSERT_NO_FATAL_FAILURE(Install({"Source.so", "Update.so", "Notification.so"},
                                  {SOURCE_COMPONENT_LIST, UPDATE_COMPONENT_LIST, NOTIFICATION_COMPONENT_LIST}));
  ASSERT_NO_FATAL_FAILURE(Start(internet, {DynDnsAccount()}));

  // A healthy link's "HTTP check OK" runs a script that waits for a program of 300 s.
  plugins::EventMaskBytes mask{};
  plugins::EnableEvent(mask, plugins::EVT_HTTP_CHECK_OK, true);
  ASSERT_TRUE(console_.Send(wire::MSG_SET_EVENT_MASK, Data(mask.begin(), mask.end())));
  const std::string programPid = Path("program-pid");
  const std::string script = "Sub OnLinkOk\r\n"
                             "  Set sh = CreateObject(\"WScript.Shell\")\r\n"
                             "  sh.Run \"/bin/sh -c \"\"echo $$ > " + programPid + "; exec sleep 300\"\"\", , True\r\n"
                             "End Sub\r\n";
  records::NotificationMethodFields method;
  method.pluginId = plugins::kNotifierScript;
  method.name = records::ByteString::FromText("Script");
  method.settings = records::ByteString::FromBytes(
      notification::WriteVbsSettings({script, {{plugins::EVT_HTTP_CHECK_OK, "OnLinkOk"}}}));
  ASSERT_NO_FATAL_FAILURE(Acknowledged(wire::MSG_NOTIF_ADD, Bytes(method)));

  testing::SilentListener silent;
  std::vector<LineStep> drips;
  for (int i = 0; i < 60; ++i) {
    drips.push_back(LineStep::Send("2"));
    drips.push_back(LineStep::Pause(5s));
  }
  ScriptedLineServer drippingGreeting(drips);

  // Acknowledged list changes: adds, a modify and a delete.
  ASSERT_NO_FATAL_FAILURE(Acknowledged(wire::MSG_FTP_ADD, GreetingCheck(ListType::kFtp, silent.port())));
  ASSERT_NO_FATAL_FAILURE(Acknowledged(wire::MSG_SMTP_ADD, GreetingCheck(ListType::kSmtp, drippingGreeting.port())));
  ASSERT_NO_FATAL_FAILURE(Acknowledged(wire::MSG_POP3_ADD, GreetingCheck(ListType::kPop3, 1, "kept.invalid")));
  ASSERT_NO_FATAL_FAILURE(Acknowledged(wire::MSG_POP3_ADD, GreetingCheck(ListType::kPop3, 1, "deleted.invalid")));
  auto changed = records::NewGreetingCheckFields(ListType::kPop3);
  changed.check.id = 1;
  changed.check.paused = 1;
  changed.host = records::ByteString::FromText("changed.invalid");
  changed.timeout = kLongTimeout;
  ASSERT_NO_FATAL_FAILURE(Acknowledged(wire::MSG_POP3_MODIFY, Bytes(changed)));
  ASSERT_NO_FATAL_FAILURE(Acknowledged(wire::MSG_POP3_DELETE, wire::U32Data(2)));
  ASSERT_NO_FATAL_FAILURE(Acknowledged(wire::MSG_HTTP_ADD, HttpCheck(kDrippingLink)));
  ASSERT_NO_FATAL_FAILURE(Acknowledged(wire::MSG_HTTP_ADD, HttpCheck(kHealthyLink)));
  ASSERT_NO_FATAL_FAILURE(RunDetection());

  // Everything is under way: the script waits for its program, the dripping web server and the
  // provider have their requests, and the greeting checks are connected.
  ASSERT_TRUE(testing::WaitFor([&] { return persist::ReadTextFile(programPid).has_value(); }, 20s)) << velmora_.Log();
  const auto asked = [&](const std::string& urlStart) {
    const auto requests = internet.server.Requests();
    return std::count_if(requests.begin(), requests.end(),
                         [&](const auto& request) { return request.url.rfind(urlStart, 0) == 0; });
  };
  ASSERT_TRUE(testing::WaitFor(
      [&] { return asked(kDrippingLink) == 1 && asked("https://" + std::string(update::kDynDnsUpdateHost)) == 1; },
      20s))
      << velmora_.Log();
  std::this_thread::sleep_for(2s);  // the greeting checks have connected and wait

  // "Ends": far within systemd's 90 s, and short of every wait under way (300 s, 60 s). How fast
  // is the stop benchmark's figure.
  EXPECT_EQ(velmora_.Stop(15s), 0) << velmora_.Log();
  EXPECT_NE(velmora_.Log().find("Velmora has shutdown!"), std::string::npos) << velmora_.Log();

  using engine::GreetingCheck;
  EXPECT_EQ(TargetsOnDisk<GreetingCheck>(data_, ListType::kFtp), std::vector<std::string>{"127.0.0.1"});
  EXPECT_EQ(TargetsOnDisk<GreetingCheck>(data_, ListType::kSmtp), std::vector<std::string>{"127.0.0.1"});
  EXPECT_EQ(TargetsOnDisk<GreetingCheck>(data_, ListType::kPop3), std::vector<std::string>{"changed.invalid"});
  EXPECT_EQ(TargetsOnDisk<engine::HttpCheck>(data_, ListType::kHttp),
            (std::vector<std::string>{kDrippingLink, kHealthyLink}));
  EXPECT_EQ(ListOnDisk<engine::NotificationMethod>(data_, ListType::kNotification).size(), 1u);

  // The script's program was left to run on its own.
  const int pid = std::stoi(persist::ReadTextFile(programPid).value_or("0"));
  ASSERT_GT(pid, 0);
  EXPECT_EQ(::kill(pid, 0), 0) << "the program ended with the service";
  ::kill(pid, SIGKILL);
}

}  // namespace
}  // namespace velmora::program
