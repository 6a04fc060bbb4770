// The line client against the scripted loopback line server: lines however the server splits
// them, over-long lines passed over, and every way a server can fail to deliver one ending the
// read in time, as does a stop of the service.
#include "plugins/update/provider/tcp_line_client.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/stop/stop_signal.h"
#include "testsupport/free_port.h"
#include "testsupport/line_server/scripted_line_server.h"

namespace velmora::provider {
namespace {

using namespace std::chrono_literals;
using testing::LineStep;
using testing::ScriptedLineServer;

constexpr LineLimits kQuick{.maxLine = 99, .lineTimeout = 300ms, .sendTimeout = 300ms, .connectTimeout = 2s};

TEST(TcpLineClient, ReadsLinesHoweverTheServerSplitsThem) {
  ScriptedLineServer server({LineStep::Send("20"), LineStep::Pause(50ms), LineStep::Send("0 ready\r\nsecond\nthi"),
                             LineStep::Pause(50ms), LineStep::Send("rd\n\n"), LineStep::ExpectLine("HELLO there")});
  TcpLineClient client("127.0.0.1", server.port(), kQuick);
  ASSERT_TRUE(client.Connect());
  std::string line;
  ASSERT_TRUE(client.ReadLine(line));
  EXPECT_EQ(line, "200 ready\r") << "the carriage return stays";
  ASSERT_TRUE(client.ReadLine(line));
  EXPECT_EQ(line, "second") << "bytes behind a line feed are kept for the next line";
  ASSERT_TRUE(client.ReadLine(line));
  EXPECT_EQ(line, "third");
  ASSERT_TRUE(client.ReadLine(line));
  EXPECT_EQ(line, "");
  EXPECT_TRUE(client.SendAll("HELLO there\n"));
  ASSERT_TRUE(server.WaitDone(5s));
  EXPECT_TRUE(server.Problems().empty()) << server.Problems().front();
}

TEST(TcpLineClient, ALongerLineThanTheMaximumIsPassedOverToTheNextLine) {
  const std::string longest(kQuick.maxLine, 'x');
  // Over-long lines however they arrive: in one write with the next line behind them, across
  // several writes, and one longer by a single byte. None is ever handed over.
  ScriptedLineServer server({LineStep::Send(longest + "\n" + std::string(2000, 'b') + "\r\nnext\r\n"),
                             LineStep::Pause(50ms), LineStep::Send(std::string(700, 'c')), LineStep::Pause(50ms),
                             LineStep::Send(std::string(700, 'c') + "\nthen"), LineStep::Pause(50ms),
                             LineStep::Send(" more\n" + longest + "y\nlast\n"), LineStep::ExpectLine("DONE")});
  TcpLineClient client("127.0.0.1", server.port(), kQuick);
  ASSERT_TRUE(client.Connect());
  std::string line;
  ASSERT_TRUE(client.ReadLine(line));
  EXPECT_EQ(line, longest) << "a line of the maximum length is read";
  for (const char* expected : {"next\r", "then more", "last"}) {
    ASSERT_TRUE(client.ReadLine(line)) << expected;
    EXPECT_EQ(line, expected);
  }
  EXPECT_TRUE(client.SendAll("DONE\n"));
  ASSERT_TRUE(server.WaitDone(5s));
  EXPECT_TRUE(server.Problems().empty()) << server.Problems().front();
}

TEST(TcpLineClient, AnOverLongLineCountsAgainstTheDeadlineOfTheRead) {
  // The over-long line never ends, and the line behind one that ends comes too late.
  for (const std::string& rest : {std::string(300, 'z'), std::string("\nlate\n")}) {
    ScriptedLineServer server({LineStep::Send(std::string(1000, 'a')), LineStep::Pause(100ms),
                               LineStep::Send(std::string(1000, 'a')), LineStep::Pause(1s), LineStep::Send(rest),
                               LineStep::StopReading(5s)});
    TcpLineClient client("127.0.0.1", server.port(), kQuick);
    ASSERT_TRUE(client.Connect());
    std::string line = "untouched";
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.ReadLine(line));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, kQuick.lineTimeout - 10ms);
    EXPECT_LT(took, 1s);
    EXPECT_EQ(line, "untouched");
    server.Stop();
  }
}

TEST(TcpLineClient, ALongerLineFailsAtOnceWhereTheLimitsSaySo) {
  LineLimits failing = kQuick;
  failing.overlongLineFails = true;
  const std::string longest(failing.maxLine, 'x');
  ScriptedLineServer server({LineStep::Send(longest + "\n" + longest + "y"), LineStep::StopReading(5s)});
  TcpLineClient client("127.0.0.1", server.port(), failing);
  ASSERT_TRUE(client.Connect());
  std::string line;
  ASSERT_TRUE(client.ReadLine(line));
  EXPECT_EQ(line, longest);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.ReadLine(line));
  EXPECT_LT(std::chrono::steady_clock::now() - started, failing.lineTimeout) << "no wait for a line feed";
  server.Stop();
}

TEST(TcpLineClient, PassLineDropsOneLineOfAnyLength) {
  ScriptedLineServer server({LineStep::Send(std::string(2000, 'g') + "\r\nshort\nkept\n"), LineStep::Pause(50ms),
                             LineStep::Send("after\n")});
  TcpLineClient client("127.0.0.1", server.port(), kQuick);
  ASSERT_TRUE(client.Connect());
  EXPECT_TRUE(client.PassLine()) << "the over-long line is the line passed";
  EXPECT_TRUE(client.PassLine());
  std::string line;
  ASSERT_TRUE(client.ReadLine(line));
  EXPECT_EQ(line, "kept");
  ASSERT_TRUE(client.ReadLine(line));
  EXPECT_EQ(line, "after");
  EXPECT_FALSE(client.PassLine()) << "the server closed the connection";
}

TEST(TcpLineClient, ALineThatDoesNotArriveWholeInTimeFails) {
  // Nothing at all, and the first part of a line whose rest comes too late.
  for (const std::string first : {"", "partial"}) {
    ScriptedLineServer server({LineStep::Send(first), LineStep::Pause(1s), LineStep::Send(" line\n")});
    TcpLineClient client("127.0.0.1", server.port(), kQuick);
    ASSERT_TRUE(client.Connect());
    std::string line;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.ReadLine(line)) << first;
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, kQuick.lineTimeout - 10ms);
    EXPECT_LT(took, 1s);
    server.Stop();
  }
}

TEST(TcpLineClient, AConnectionClosedInTheMiddleOfALineEndsTheReadAtOnce) {
  ScriptedLineServer server({LineStep::Send("half a li")});
  LineLimits patient = kQuick;
  patient.lineTimeout = 10s;
  TcpLineClient client("127.0.0.1", server.port(), patient);
  ASSERT_TRUE(client.Connect());
  std::string line;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.ReadLine(line));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

// A stop of the process ends the wait for a line at once, however long the line may take.
TEST(TcpLineClient, AStopEndsTheWaitForALine) {
  ScriptedLineServer server({LineStep::Send("no line end yet"), LineStep::StopReading(30s)});
  LineLimits patient = kQuick;
  patient.lineTimeout = 30s;
  TcpLineClient client("127.0.0.1", server.port(), patient);
  ASSERT_TRUE(client.Connect());
  std::thread stopper([] {
    std::this_thread::sleep_for(300ms);
    stop::RaiseStop();
  });
  std::string line;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.ReadLine(line));
  const auto took = std::chrono::steady_clock::now() - started;
  stopper.join();
  stop::LowerStopForTests();
  EXPECT_LT(took, 10s);  // far below the line's 30 s
  server.Stop();
}

TEST(TcpLineClient, ASendToAServerThatStopsReadingFailsInTime) {
  testing::LineServerOptions options;
  options.receiveBuffer = 4096;
  // The server reads again only after a minute: a send that waited for it would end far later
  // than the client's own 300 ms deadline allows, whatever the load on this machine.
  ScriptedLineServer server({LineStep::StopReading(60s)}, options);
  TcpLineClient client("127.0.0.1", server.port(), kQuick);
  ASSERT_TRUE(client.Connect());
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.SendAll(std::string(16 * 1024 * 1024, 'x')));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
  server.Stop();
}

TEST(TcpLineClient, ConnectFailsForAClosedPortAndAnUnknownName) {
  EXPECT_FALSE(TcpLineClient("127.0.0.1", testing::FreeUdpAndTcpPort(), kQuick).Connect());
  EXPECT_FALSE(TcpLineClient("no-such-host.invalid", 7070, kQuick).Connect());
}

}  // namespace
}  // namespace velmora::provider
