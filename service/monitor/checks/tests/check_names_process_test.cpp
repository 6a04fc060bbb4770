// Checks of host names, run by a real velmora program inside a network namespace of the test,
// whose name service is whatever the test puts on the namespace's loopback port 53 (the
// namespace's resolv.conf, bound by `ip netns exec`, names 127.0.0.1 with a one-second time-out):
// Debian's named serving the test's zone, or a socket that takes every question and answers none.
// A name the DNS says does not exist fails the check with its cause, its events and a mail; a
// look-up that gets no answer leaves the check as it was until its third run in a row, which
// shows "Error!" and mails its event once; the next run that can be made gives the real status.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/persist/atomic_file.h"
#include "plugins/common/event_table.h"
#include "plugins/common/plugin_ids.h"
#include "plugins/notification/settings/smtp_settings.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "service/engine/core/tests/engine_fixture.h"
#include "service/engine/settings/conf_file.h"
#include "service/engine/settings/service_settings.h"
#include "service/monitor/checks/tests/check_statuses.h"
#include "testsupport/child_process.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/installed_modules.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/named/named_server.h"
#include "testsupport/netns/network_namespace.h"
#include "testsupport/smtp_sink/smtp_sink.h"
#include "testsupport/temp_root.h"
#include "testsupport/text_count.h"

namespace velmora::checks {
namespace {

using namespace std::chrono_literals;
using records::ListType;
using testing::CountOf;

constexpr char kMailUser[] = "mailbot";
constexpr char kMailPassword[] = "m4il-Pass";
constexpr char kZone[] = "checks.test";
constexpr char kMailSubject[] = "FTP check failed *** Velmora event generated";

std::vector<uint8_t> FtpRecord(const std::string& host) {
  auto fields = records::NewGreetingCheckFields(ListType::kFtp);
  fields.host = records::ByteString::FromText(host);
  fields.port = 21;
  fields.timeout = 5;
  fields.check.interval = 600;  // minutes: only the test's runs
  return engine::Bytes(fields);
}

// A velmora program in the namespace, mailing "FTP check failed" events through the e-mail
// notifier to an SMTP sink in the same namespace, with a console logged in.
class CheckNames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ns.ok()) GTEST_SKIP() << ns.error();
    if (testing::NamedProgram().empty()) GTEST_SKIP() << "named is not installed";
    // The resolver's own time-out keeps a look-up that gets no answer short.
    ASSERT_TRUE(ns.SetResolverConfig("nameserver 127.0.0.1\noptions timeout:1 attempts:1\n")) << ns.error();
    sink = std::make_unique<testing::SmtpSink>(kMailUser, kMailPassword, &ns);
    ASSERT_NE(sink->port(), 0) << sink->Log();
    ASSERT_EQ(testing::InstallModules(root.path(), {"Notification.so"}, {NOTIFICATION_COMPONENT_LIST}), "");

    engine::ServiceSettings folders;  // makes the data folders
    engine::ConfData conf;
    plugins::EnableEvent(conf.eventMask, plugins::EVT_FTP_CHECK_FAILED, true);
    ASSERT_TRUE(persist::WriteFileAtomic(folders.GetDataFolder() + "Conf.dat", engine::EncodeConf(conf)));
    velmora.SetExecPrefix(ns.ExecPrefix());
    ASSERT_TRUE(velmora.Start()) << velmora.Log();
    bool loggedIn = false;
    ASSERT_TRUE(ns.Run([&] { loggedIn = console.Connect(velmora.Port()) && console.Login(velmora.Password()); }));
    ASSERT_TRUE(loggedIn);

    const auto mail = engine::Bytes(engine::Notifier(
        plugins::kNotifierSmtp, "Mail",
        notification::WriteSmtpSettings({"127.0.0.1", kMailUser, kMailPassword, "velmora@example.test",
                                         "admin@example.test", false, static_cast<int32_t>(sink->port()), true})));
    ASSERT_TRUE(console.Send(wire::MSG_NOTIF_ADD, mail));
    ASSERT_TRUE(console.Expect(wire::MSG_KIND_DATA, wire::MSG_NOTIF_ADD));
  }

  // Waits until the log holds `count` lines with `part`.
  bool LogHolds(const std::string& part, size_t count) {
    return testing::WaitFor([&] { return CountOf(velmora.Log(), part) >= count; }, 30s);
  }

  bool MailsArrived(size_t count) {
    return testing::WaitFor([&] { return sink->Messages().size() >= count; }, 30s);
  }

  testing::NetworkNamespace ns;
  testing::TempMachineRoot root;
  std::unique_ptr<testing::SmtpSink> sink;
  testing::VelmoraUnderTest velmora{root};
  testing::ConsoleClient console;
};

TEST_F(CheckNames, ANameTheDnsSaysDoesNotExistFailsTheCheckWithItsCauseEventAndMail) {
  testing::NamedServer named;
  ASSERT_TRUE(named.Start({{kZone, false, {"www 300 IN A 127.0.0.1"}}}, std::nullopt, &ns)) << named.error();

  // A name the test's DNS knows is pinged on the namespace's loopback: the service asks that DNS.
  ASSERT_TRUE(console.Send(wire::MSG_ICMP_ADD, engine::Bytes(engine::Icmp("www.checks.test", 600))));
  ASSERT_TRUE(console.Send(wire::MSG_FTP_ADD, FtpRecord("missing.checks.test")));
  EXPECT_EQ(ReceiveStatuses(console, 2), (Statuses{{{wire::MSG_ICMP_STATUS, 1}, records::kCheckOk},
                                                   {{wire::MSG_FTP_STATUS, 1}, records::kCheckFailed}}))
      << velmora.Log();

  EXPECT_TRUE(LogHolds("FTP check failed for server: missing.checks.test (name not found)", 1)) << velmora.Log();
  ASSERT_TRUE(MailsArrived(1)) << velmora.Log() << sink->Log();
  const auto mails = sink->Messages();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].Header("Subject"), kMailSubject);
  ASSERT_EQ(mails[0].parts.size(), 1u);
  EXPECT_EQ(mails[0].parts[0].decoded.rfind(
                "<FTP check failed> event occurred with following parameter: <missing.checks.test>.", 0),
            0u)
      << mails[0].parts[0].decoded;
}

TEST_F(CheckNames, ACheckWhoseResolverDoesNotAnswerShowsErrorAtItsThirdRun) {
  // The namespace's name server takes every question and answers none.
  int silent = -1;
  ASSERT_TRUE(ns.Run([&] {
    silent = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (silent >= 0 && ::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(silent);
      silent = -1;
    }
  }));
  ASSERT_GE(silent, 0);

  const std::string notRun = "FTP check could not run for server: quiet.checks.test (cannot resolve quiet.checks.test";
  // The add runs the check once; each further run is asked for once the one before is done.
  ASSERT_TRUE(console.Send(wire::MSG_FTP_ADD, FtpRecord("quiet.checks.test")));
  for (size_t run = 1; run <= 3; ++run) {
    SCOPED_TRACE(run);
    if (run > 1) {
      ASSERT_TRUE(console.Send(wire::MSG_FTP_RUN, wire::U32Data(1)));
    }
    ASSERT_TRUE(LogHolds(notRun, run)) << velmora.Log();
  }
  // Nothing was said of the check before its third run; that one shows "Error!".
  EXPECT_EQ(NextStatus(console, 10s), (HeardStatus{wire::MSG_FTP_STATUS, 1, records::kCheckError})) << velmora.Log();
  EXPECT_EQ(CountOf(velmora.Log(), "3 runs in a row could not be made: status Error!"), 1u) << velmora.Log();
  EXPECT_EQ(CountOf(velmora.Log(), "FTP check failed"), 0u) << velmora.Log();
  ASSERT_TRUE(MailsArrived(1)) << velmora.Log() << sink->Log();
  EXPECT_EQ(sink->Messages()[0].Header("Subject"), kMailSubject);

  // A fourth run that cannot be made keeps "Error!" without a second event.
  ASSERT_TRUE(console.Send(wire::MSG_FTP_RUN, wire::U32Data(1)));
  EXPECT_EQ(NextStatus(console, 10s), (HeardStatus{wire::MSG_FTP_STATUS, 1, records::kCheckError}));

  // With a name server that answers, the next run is made: nothing listens on the FTP port, so
  // the check takes its real status, failed, and mails that.
  ::close(silent);
  testing::NamedServer named;
  ASSERT_TRUE(named.Start({{kZone, false, {"quiet 300 IN A 127.0.0.1"}}}, std::nullopt, &ns)) << named.error();
  ASSERT_TRUE(console.Send(wire::MSG_FTP_RUN, wire::U32Data(1)));
  EXPECT_EQ(NextStatus(console, 20s), (HeardStatus{wire::MSG_FTP_STATUS, 1, records::kCheckFailed}))
      << velmora.Log();
  EXPECT_TRUE(LogHolds("FTP check failed for server: quiet.checks.test (connection refused)", 1)) << velmora.Log();
  // The notifier's queue is in order: had the fourth run raised an event, its mail would be here.
  ASSERT_TRUE(MailsArrived(2)) << velmora.Log() << sink->Log();
  EXPECT_EQ(sink->Messages().size(), 2u);
  EXPECT_EQ(CountOf(velmora.Log(), notRun), 4u) << velmora.Log();
}

}  // namespace
}  // namespace velmora::checks
