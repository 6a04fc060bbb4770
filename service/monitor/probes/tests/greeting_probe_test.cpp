// The greeting probe against a scripted loopback server, a real SMTP server and a host that
// never completes the connection: what it found and why, and a stop of the service that cuts it
// short.
#include "service/monitor/probes/greeting_probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/stop/stop_signal.h"
#include "testsupport/line_server/scripted_line_server.h"
#include "testsupport/netns/network_namespace.h"
#include "testsupport/smtp_sink/smtp_sink.h"

namespace velmora::probes {
namespace {

using records::ListType;
using std::chrono::milliseconds;
using testing::LineStep;
using testing::ScriptedLineServer;
using SteadyClock = std::chrono::steady_clock;

TEST(GreetingProbe, TestsOnlyTheStartOfTheLine) {
  struct Case {
    ListType list;
    const char* line;
    bool passes;
  };
  const Case cases[] = {
      {ListType::kFtp, "220 FTP ready", true},   {ListType::kSmtp, "220-first of several", true},
      {ListType::kSmtp, "220", true},            {ListType::kSmtp, "22", false},
      {ListType::kSmtp, "554 go away", false},   {ListType::kSmtp, " 220", false},
      {ListType::kPop3, "+OK ready", true},      {ListType::kPop3, "-ERR busy", false},
      {ListType::kPop3, "+O", false},            {ListType::kImap, "* OK", true},
      {ListType::kImap, "* OK [CAPA] hi", true}, {ListType::kImap, "* NO busy", false},
      {ListType::kImap, "*OK", false},           {ListType::kImap, "* O", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GreetingProbe::ForList(c.list).Passes(c.line), c.passes) << c.line;
  }
}

// The first line however the server writes it, within the time-out and 128 bytes; a failure
// names what the server did, with its greeting quoted and cut to a sane length.
TEST(GreetingProbe, ReadsTheFirstLineFromTheServer) {
  struct Case {
    const char* name;
    ListType list;
    std::vector<LineStep> script;
    ProbeKind kind;
    std::string cause;
  };
  const auto send = LineStep::Send;
  const auto pause = [] { return LineStep::Pause(milliseconds(100)); };
  const std::string longGreeting = "554 " + std::string(100, 'n');
  const Case cases[] = {
      {"smtp multi-line", ListType::kSmtp, {send("220-mail.example first\r\n220 second\r\n")}, ProbeKind::kPassed, ""},
      {"smtp refused", ListType::kSmtp, {send("554 no service\r\n")}, ProbeKind::kWrongAnswer,
       "greeting \"554 no service\""},
      {"ftp", ListType::kFtp, {send("220 FTP ready\r\n")}, ProbeKind::kPassed, ""},
      {"pop3 ok", ListType::kPop3, {send("+OK POP3 ready\r\n")}, ProbeKind::kPassed, ""},
      {"pop3 -ERR", ListType::kPop3, {send("-ERR busy\r\n")}, ProbeKind::kWrongAnswer, "greeting \"-ERR busy\""},
      {"imap exactly * OK", ListType::kImap, {send("* OK\r\n")}, ProbeKind::kPassed, ""},
      {"imap * NO", ListType::kImap, {send("* NO too busy\r\n")}, ProbeKind::kWrongAnswer,
       "greeting \"* NO too busy\""},
      {"CR and LF apart", ListType::kSmtp, {send("220 ready\r"), pause(), send("\n")}, ProbeKind::kPassed, ""},
      {"line in pieces", ListType::kPop3, {send("+"), pause(), send("OK hel"), pause(), send("lo\r\n")},
       ProbeKind::kPassed, ""},
      {"LF alone then close", ListType::kSmtp, {send("220 ready\n")}, ProbeKind::kReset,
       "connection closed inside the greeting \"220 ready\n\""},
      {"close without a word", ListType::kFtp, {}, ProbeKind::kReset, "connection closed without a greeting"},
      {"126 bytes and CR LF", ListType::kFtp, {send("220" + std::string(123, 'x') + "\r\n")}, ProbeKind::kPassed, ""},
      {"127 bytes and CR LF", ListType::kFtp, {send("220" + std::string(124, 'x') + "\r\n")},
       ProbeKind::kWrongAnswer, "no line end within 128 bytes of greeting \"220" + std::string(61, 'x') + "...\""},
      {"long greeting", ListType::kFtp, {send(longGreeting + "\r\n")}, ProbeKind::kWrongAnswer,
       "greeting \"" + longGreeting.substr(0, kMaxQuotedAnswer) + "...\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedLineServer server(c.script);
    const ProbeResult result = GreetingProbe::ForList(c.list).Probe("127.0.0.1", server.port(), 3);
    EXPECT_EQ(result.kind, c.kind) << result.cause;
    EXPECT_EQ(result.cause, c.cause);
    EXPECT_EQ(result.TargetFailed(), c.kind != ProbeKind::kPassed);
  }
}

TEST(GreetingProbe, SilentServerFailsAfterTheTimeOut) {
  ScriptedLineServer server({LineStep::StopReading(milliseconds(5000))});
  const auto start = SteadyClock::now();
  const ProbeResult result = GreetingProbe::ForList(ListType::kSmtp).Probe("127.0.0.1", server.port(), 1);
  const auto took = SteadyClock::now() - start;
  EXPECT_EQ(result.kind, ProbeKind::kSilent);
  EXPECT_EQ(result.cause, "time-out after 1 s");
  EXPECT_TRUE(result.TargetFailed());
  EXPECT_GE(took, milliseconds(950));
  EXPECT_LT(took, milliseconds(4000));
  server.Stop();
}

// A closed port is the target's failure, and so is a name the name service says does not exist.
TEST(GreetingProbe, NothingListeningOrNoSuchName) {
  uint16_t port = 0;
  {
    ScriptedLineServer closed({});
    port = closed.port();
    closed.WaitDone(milliseconds(100));
  }
  const ProbeResult refused = GreetingProbe::ForList(ListType::kFtp).Probe("127.0.0.1", port, 2);
  EXPECT_EQ(refused.kind, ProbeKind::kRefused);
  EXPECT_EQ(refused.cause, "connection refused");
  EXPECT_TRUE(refused.TargetFailed());
  const ProbeResult unknown = GreetingProbe::ForList(ListType::kFtp).Probe("no-such-host.invalid", 21, 2);
  EXPECT_EQ(unknown.kind, ProbeKind::kNameNotFound);
  EXPECT_EQ(unknown.cause, "name not found");
  EXPECT_TRUE(unknown.TargetFailed());  // the name service says there is no such server
  EXPECT_FALSE(unknown.NotRun());
}

// A stop of the service ends a probe that waits for a silent server at once, however long its
// time-out, and the probe tells that it did not run to its end.
TEST(GreetingProbe, AStopEndsTheWait) {
  ScriptedLineServer server({LineStep::StopReading(milliseconds(30000))});
  std::thread stopper([] {
    std::this_thread::sleep_for(milliseconds(300));
    stop::RaiseStop();
  });
  const auto start = SteadyClock::now();
  const ProbeResult result = GreetingProbe::ForList(ListType::kSmtp).Probe("127.0.0.1", server.port(), 60);
  const auto took = SteadyClock::now() - start;
  stopper.join();
  stop::LowerStopForTests();
  EXPECT_EQ(result.kind, ProbeKind::kStopped);
  EXPECT_TRUE(result.NotRun());
  EXPECT_LT(took, milliseconds(10000));  // far below the probe's 60 s
  server.Stop();
}

// A host that never answers the connection: the probe gives up at its time-out.
TEST(GreetingProbe, UnansweredConnectEndsAtTheTimeOut) {
  testing::NetworkNamespace ns;
  if (!ns.ok()) GTEST_SKIP() << ns.error();
  // Nothing answers for 10.78.0.2 on the other end of the pair, so its address never resolves.
  ASSERT_TRUE(ns.AddVethPair("gp0", "02:00:00:00:78:01", "gt0", "02:00:00:00:78:02") &&
              ns.AddAddress("gp0", "10.78.0.1/24") && ns.SetLinkUp("gp0", true) && ns.SetLinkUp("gt0", true) &&
              ns.WaitForOperState("gp0", true))
      << ns.error();
  ProbeResult result;
  const auto start = SteadyClock::now();
  ASSERT_TRUE(ns.Run([&] { result = GreetingProbe::ForList(ListType::kSmtp).Probe("10.78.0.2", 25, 1); }));
  const auto took = SteadyClock::now() - start;
  EXPECT_EQ(result.kind, ProbeKind::kSilent);
  EXPECT_EQ(result.cause, "time-out after 1 s");
  EXPECT_GE(took, milliseconds(950));
  EXPECT_LT(took, milliseconds(2900));  // before the kernel's own give-up on the address
}

TEST(GreetingProbe, RealSmtpServer) {
  testing::SmtpSink sink("user", "password");
  ASSERT_NE(sink.port(), 0) << sink.Log();
  EXPECT_TRUE(GreetingProbe::ForList(ListType::kSmtp).Probe("127.0.0.1", sink.port(), 5).Passed());
  EXPECT_TRUE(GreetingProbe::ForList(ListType::kSmtp).Probe("localhost", sink.port(), 5).Passed());
  EXPECT_EQ(GreetingProbe::ForList(ListType::kPop3).Probe("127.0.0.1", sink.port(), 5).kind, ProbeKind::kWrongAnswer);
}

}  // namespace
}  // namespace velmora::probes
