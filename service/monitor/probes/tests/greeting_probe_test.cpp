// The greeting probe against a scripted loopback server, a real SMTP server and a host that
// never completes the connection.
#include "service/monitor/probes/greeting_probe.h"

#include <gtest/gtest.h>

#include <chrono>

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

// The first line however the server writes it, within the time-out and 128 bytes.
TEST(GreetingProbe, ReadsTheFirstLineFromTheServer) {
  struct Case {
    const char* name;
    ListType list;
    std::vector<LineStep> script;
    bool passes;
  };
  const auto send = LineStep::Send;
  const auto pause = [] { return LineStep::Pause(milliseconds(100)); };
  const Case cases[] = {
      {"smtp multi-line", ListType::kSmtp, {send("220-mail.example first\r\n220 second\r\n")}, true},
      {"smtp refused", ListType::kSmtp, {send("554 no service\r\n")}, false},
      {"ftp", ListType::kFtp, {send("220 FTP ready\r\n")}, true},
      {"pop3 ok", ListType::kPop3, {send("+OK POP3 ready\r\n")}, true},
      {"pop3 -ERR", ListType::kPop3, {send("-ERR busy\r\n")}, false},
      {"imap exactly * OK", ListType::kImap, {send("* OK\r\n")}, true},
      {"imap * NO", ListType::kImap, {send("* NO too busy\r\n")}, false},
      {"CR and LF apart", ListType::kSmtp, {send("220 ready\r"), pause(), send("\n")}, true},
      {"line in pieces", ListType::kPop3, {send("+"), pause(), send("OK hel"), pause(), send("lo\r\n")}, true},
      {"LF alone then close", ListType::kSmtp, {send("220 ready\n")}, false},
      {"close without a word", ListType::kFtp, {}, false},
      {"126 bytes and CR LF", ListType::kFtp, {send("220" + std::string(123, 'x') + "\r\n")}, true},
      {"127 bytes and CR LF", ListType::kFtp, {send("220" + std::string(124, 'x') + "\r\n")}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedLineServer server(c.script);
    EXPECT_EQ(GreetingProbe::ForList(c.list).Probe("127.0.0.1", server.port(), 3), c.passes);
  }
}

TEST(GreetingProbe, SilentServerFailsAfterTheTimeOut) {
  ScriptedLineServer server({LineStep::StopReading(milliseconds(5000))});
  const auto start = SteadyClock::now();
  EXPECT_FALSE(GreetingProbe::ForList(ListType::kSmtp).Probe("127.0.0.1", server.port(), 1));
  const auto took = SteadyClock::now() - start;
  EXPECT_GE(took, milliseconds(950));
  EXPECT_LT(took, milliseconds(4000));
  server.Stop();
}

TEST(GreetingProbe, NothingListeningOrNoSuchName) {
  uint16_t port = 0;
  {
    ScriptedLineServer closed({});
    port = closed.port();
    closed.WaitDone(milliseconds(100));
  }
  EXPECT_FALSE(GreetingProbe::ForList(ListType::kFtp).Probe("127.0.0.1", port, 2));
  EXPECT_FALSE(GreetingProbe::ForList(ListType::kFtp).Probe("no-such-host.invalid", 21, 2));
}

// A host that never answers the connection: the probe gives up at its time-out.
TEST(GreetingProbe, UnansweredConnectEndsAtTheTimeOut) {
  testing::NetworkNamespace ns;
  if (!ns.ok()) GTEST_SKIP() << ns.error();
  // Nothing answers for 10.78.0.2 on the other end of the pair, so its address never resolves.
  ASSERT_TRUE(ns.AddVethPair("gp0", "02:00:00:00:78:01", "gt0", "02:00:00:00:78:02") &&
              ns.AddAddress("gp0", "10.78.0.1/24") && ns.SetLinkUp("gp0", true) && ns.SetLinkUp("gt0", true))
      << ns.error();
  bool passed = true;
  const auto start = SteadyClock::now();
  ASSERT_TRUE(ns.Run([&] { passed = GreetingProbe::ForList(ListType::kSmtp).Probe("10.78.0.2", 25, 1); }));
  const auto took = SteadyClock::now() - start;
  EXPECT_FALSE(passed);
  EXPECT_GE(took, milliseconds(950));
  EXPECT_LT(took, milliseconds(2900));  // before the kernel's own give-up on the address
}

TEST(GreetingProbe, RealSmtpServer) {
  testing::SmtpSink sink("user", "password");
  ASSERT_NE(sink.port(), 0) << sink.Log();
  EXPECT_TRUE(GreetingProbe::ForList(ListType::kSmtp).Probe("127.0.0.1", sink.port(), 5));
  EXPECT_TRUE(GreetingProbe::ForList(ListType::kSmtp).Probe("localhost", sink.port(), 5));
  EXPECT_FALSE(GreetingProbe::ForList(ListType::kPop3).Probe("127.0.0.1", sink.port(), 5));
}

}  // namespace
}  // namespace velmora::probes
