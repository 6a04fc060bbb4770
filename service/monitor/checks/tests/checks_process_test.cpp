// Checks of every kind added through the console protocol to a real velmora program: they are
// probed against loopback peers, their statuses reach the console, failures are logged with
// their kind's prefix and their cause, and the statuses are still there after a restart.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "service/monitor/checks/tests/check_statuses.h"
#include "service/monitor/pair/tests/pair_fixture.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "testsupport/console/console_client.h"
#include "testsupport/console/velmora_under_test.h"
#include "testsupport/http_server/http_test_server.h"
#include "testsupport/line_server/scripted_line_server.h"
#include "testsupport/smtp_sink/smtp_sink.h"
#include "testsupport/temp_root.h"

namespace velmora::checks {
namespace {

using namespace std::chrono_literals;
using namespace wire;
using Data = std::vector<uint8_t>;
using records::ListType;
using testing::ConsoleClient;
using testing::HttpTestServer;
using testing::LineStep;
using testing::ScriptedLineServer;
using testing::ScriptedResponse;

constexpr uint32_t kOk = records::kCheckOk;
constexpr uint32_t kFailed = records::kCheckFailed;

Data HttpRecord(const std::string& url) {
  records::HttpCheckFields f;
  f.url = records::ByteString::FromText(url);
  return engine::Bytes(f);
}

Data GreetingRecord(ListType list, uint16_t port) {
  auto f = records::NewGreetingCheckFields(list);
  f.host = records::ByteString::FromText("127.0.0.1");
  f.port = port;
  f.timeout = 3;
  return engine::Bytes(f);
}

// The statuses stored in the records of every check list, as the console lists them.
Statuses ListedStatuses(ConsoleClient& console) {
  const std::pair<uint16_t, uint16_t> lists[] = {{MSG_ICMP_LIST, MSG_ICMP_ADD}, {MSG_HTTP_LIST, MSG_HTTP_ADD},
                                                 {MSG_FTP_LIST, MSG_FTP_ADD},   {MSG_POP3_LIST, MSG_POP3_ADD},
                                                 {MSG_IMAP_LIST, MSG_IMAP_ADD}, {MSG_SMTP_LIST, MSG_SMTP_ADD}};
  const std::map<uint16_t, uint16_t> statusCodeOf = {{MSG_ICMP_ADD, MSG_ICMP_STATUS}, {MSG_HTTP_ADD, MSG_HTTP_STATUS},
                                                     {MSG_FTP_ADD, MSG_FTP_STATUS},   {MSG_POP3_ADD, MSG_POP3_STATUS},
                                                     {MSG_IMAP_ADD, MSG_IMAP_STATUS}, {MSG_SMTP_ADD, MSG_SMTP_STATUS}};
  Statuses statuses;
  for (const auto& [list, record] : lists) {
    EXPECT_TRUE(console.Send(list));
    while (auto m = console.Receive(300ms)) {
      if (m->Code() != record) continue;
      // Check header: reserved, id, interval, status.
      statuses[{statusCodeOf.at(record), U32At(m->Data(), 4)}] = U32At(m->Data(), 12);
    }
  }
  return statuses;
}

TEST(ChecksProcess, EveryKindIsProbedReportedLoggedAndKept) {
  HttpTestServer web;
  bool linkUp = true;
  std::mutex linkMutex;
  web.SetHandler([&](const testing::ReceivedRequest& request) {
    std::lock_guard lock(linkMutex);
    const bool found = request.target == "/ok" && linkUp;
    return ScriptedResponse::WithLength(found ? 200 : 404, "");
  });
  testing::LineServerOptions twice;
  twice.connections = 2;
  ScriptedLineServer ftp({LineStep::Send("220 FTP ready\r\n")}, twice);
  ScriptedLineServer pop3({LineStep::Send("-ERR not now\r\n")}, twice);
  ScriptedLineServer imap({LineStep::Send("* OK IMAP ready\r\n")}, twice);
  testing::SmtpSink smtp("user", "password");
  ASSERT_NE(smtp.port(), 0) << smtp.Log();

  testing::TempMachineRoot root;
  Statuses expected;
  {
    testing::VelmoraUnderTest velmora(root);
    ASSERT_TRUE(velmora.Start()) << velmora.Log();
    ConsoleClient console;
    ASSERT_TRUE(console.Connect(velmora.Port()));
    ASSERT_TRUE(console.Login(velmora.Password()));

    // Each check is run as soon as it is added.
    ASSERT_TRUE(console.Send(MSG_ICMP_ADD, engine::Bytes(engine::Icmp("127.0.0.1"))));
    ASSERT_TRUE(console.Send(MSG_HTTP_ADD, HttpRecord(web.Url("/ok"))));
    ASSERT_TRUE(console.Send(MSG_HTTP_ADD, HttpRecord(web.Url("/missing"))));
    ASSERT_TRUE(console.Send(MSG_FTP_ADD, GreetingRecord(ListType::kFtp, ftp.port())));
    ASSERT_TRUE(console.Send(MSG_POP3_ADD, GreetingRecord(ListType::kPop3, pop3.port())));
    ASSERT_TRUE(console.Send(MSG_IMAP_ADD, GreetingRecord(ListType::kImap, imap.port())));
    ASSERT_TRUE(console.Send(MSG_SMTP_ADD, GreetingRecord(ListType::kSmtp, smtp.port())));
    expected = {{{MSG_ICMP_STATUS, 1}, kOk},     {{MSG_HTTP_STATUS, 1}, kOk},     {{MSG_HTTP_STATUS, 2}, kFailed},
                {{MSG_FTP_STATUS, 1}, kOk},      {{MSG_POP3_STATUS, 1}, kFailed}, {{MSG_IMAP_STATUS, 1}, kOk},
                {{MSG_SMTP_STATUS, 1}, kOk}};
    EXPECT_EQ(ReceiveStatuses(console, expected.size()), expected);

    // The link goes away: the next run of that check fails.
    {
      std::lock_guard lock(linkMutex);
      linkUp = false;
    }
    ASSERT_TRUE(console.Send(MSG_HTTP_RUN, U32Data(1)));
    EXPECT_EQ(ReceiveStatuses(console, 1), (Statuses{{{MSG_HTTP_STATUS, 1}, kFailed}}));
    expected[{MSG_HTTP_STATUS, 1}] = kFailed;
    EXPECT_EQ(ListedStatuses(console), expected);

    const std::string log = velmora.Log();
    // Each line names its cause.
    for (const std::string& line :
         std::vector<std::string>{"Link check failed for link: " + web.Url("/missing") + " (HTTP status 404)",
                                  "Link check failed for link: " + web.Url("/ok") + " (HTTP status 404)",
                                  std::string("POP3 check failed for server: 127.0.0.1 (greeting \"-ERR not now\")")}) {
      EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    }
    EXPECT_EQ(log.find("ICMP Ping failed"), std::string::npos) << log;
    EXPECT_EQ(log.find("SMTP check failed"), std::string::npos) << log;
    EXPECT_EQ(velmora.Stop(), 0);
  }

  testing::VelmoraUnderTest restarted(root);
  ASSERT_TRUE(restarted.Start()) << restarted.Log();
  // The log still holds the first run's start line, so Start may return before the console
  // server listens again.
  ConsoleClient console;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!console.Connect(restarted.Port()) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(console.Login(restarted.Password()));
  EXPECT_EQ(ListedStatuses(console), expected);
}

// Three links of a server that drips a byte every 5 s (each of their checks runs for a minute)
// and one healthy link, all run together round after round as the timer runs due checks: the
// healthy link reports within seconds of every round, while the dripping ones are still under
// way; a round finds the dripping checks still running and runs none of them twice.
TEST(ChecksProcess, ASlowServerHoldsBackNoOtherCheckOfItsKind) {
  HttpTestServer dripping;
  dripping.SetHandler([](const testing::ReceivedRequest&) { return ScriptedResponse::Dripping(5s); });
  HttpTestServer healthy;
  healthy.SetHandler([](const testing::ReceivedRequest&) { return ScriptedResponse::WithLength(200, ""); });

  testing::TempMachineRoot root;
  testing::VelmoraUnderTest velmora(root);
  ASSERT_TRUE(velmora.Start()) << velmora.Log();
  ConsoleClient console;
  ASSERT_TRUE(console.Connect(velmora.Port()));
  ASSERT_TRUE(console.Login(velmora.Password()));
  constexpr uint32_t kHealthyId = 4;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(console.Send(MSG_HTTP_ADD, HttpRecord(dripping.Url("/slow"))));
  ASSERT_TRUE(console.Send(MSG_HTTP_ADD, HttpRecord(healthy.Url("/ok"))));

  // Each add runs its check; then a round of every link every 4 s.
  constexpr int kRounds = 5;
  for (int round = 0; round <= kRounds; ++round) {
    SCOPED_TRACE(round);
    const auto started = std::chrono::steady_clock::now();
    if (round > 0) {
      ASSERT_TRUE(console.Send(MSG_HTTP_RUN, U32Data(records::kNoId)));
    }
    bool reported = false;
    while (!reported && std::chrono::steady_clock::now() - started < 20s) {
      const auto m = console.Receive(1s);
      reported = m && m->Code() == MSG_HTTP_STATUS && m->Data().size() == 8 && U32At(m->Data(), 0) == kHealthyId;
      if (reported) {
        EXPECT_EQ(U32At(m->Data(), 4), kOk);
      }
    }
    ASSERT_TRUE(reported);
    // On time: far sooner than one dripping check (a minute), let alone three.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    std::this_thread::sleep_until(started + 4s);
  }
  EXPECT_EQ(healthy.RequestCount(), static_cast<size_t>(kRounds + 1));
  // The dripping checks are each still in their first run: each was asked for once.
  EXPECT_EQ(dripping.RequestCount(), 3u);
  EXPECT_EQ(velmora.Stop(), 0);
}

}  // namespace
}  // namespace velmora::checks
