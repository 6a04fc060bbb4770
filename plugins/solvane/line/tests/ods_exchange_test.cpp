// The ODS dialogue against a scripted server that checks every command, and its numeric replies.
#include "plugins/solvane/line/ods_exchange.h"

#include <gtest/gtest.h>

#include "testsupport/line_server/scripted_line_server.h"

namespace velmora::solvane {
namespace {

using namespace std::chrono_literals;
using testing::LineStep;
using testing::ScriptedLineServer;

constexpr provider::LineLimits kQuick{.maxLine = 511, .lineTimeout = 500ms, .sendTimeout = 500ms, .connectTimeout = 2s};
// The password's space must reach the server unchanged inside the LOGIN line.
const LineSession kSession{"home", "pass word", "www.example.org", "203.0.113.7"};

struct OdsCase {
  const char* name;
  // The number of replies sets how far the dialogue runs. For example, two replies mean only LOGIN
  // is expected before the close.
  std::vector<std::string> replies;  // to the greeting (sent first), LOGIN, DELRR, ADDRR, QUIT
  LineOutcome outcome;
  std::string lastReply;
};

class OdsReplies : public ::testing::TestWithParam<OdsCase> {};

TEST_P(OdsReplies, DecideTheOutcome) {
  const OdsCase& c = GetParam();
  const std::string commands[] = {"LOGIN home pass word", "DELRR www.example.org",
                                  "ADDRR www.example.org A 203.0.113.7", "QUIT"};
  // The greeting is sent unprompted. Each later reply follows the command it answers, and
  // replies[i] pairs with commands[i - 1].
  std::vector<LineStep> script{LineStep::Send(c.replies[0])};
  for (size_t i = 1; i < c.replies.size(); ++i) {
    script.push_back(LineStep::ExpectLine(commands[i - 1]));
    script.push_back(LineStep::Send(c.replies[i]));
  }
  script.push_back(LineStep::ExpectClose());
  ScriptedLineServer server(script);
  provider::TcpLineClient client("127.0.0.1", server.port(), kQuick);
  std::string lastReply;
  EXPECT_EQ(RunOdsExchange(client, kSession, lastReply), c.outcome);
  EXPECT_EQ(lastReply, c.lastReply);
  // ASSERT stops the test here, so Problems() is read only after the server has finished.
  ASSERT_TRUE(server.WaitDone(5s));
  EXPECT_TRUE(server.Problems().empty()) << server.Problems().front();
}

INSTANTIATE_TEST_SUITE_P(
    Replies, OdsReplies,
    ::testing::Values(
        OdsCase{"Updated",
                {"100 ODS ready\r\n", "225 logged in\r\n", "901 deleted\r\n", "795 added\r\n", "200 bye\r\n"},
                LineOutcome::Succeeded,
                "795 added"},
        OdsCase{"NothingToDelete",
                {"100\n", "225\n", "300 no records\n", "795 ok\n", "200\n"},
                LineOutcome::Succeeded,
                "795 ok"},
        OdsCase{"LoginRefused", {"100\n", "550 bad password\n"}, LineOutcome::Refused, "550 bad password"},
        OdsCase{"DeleteRefused", {"100\n", "225\n", "500 not yours\n"}, LineOutcome::Refused, "500 not yours"},
        OdsCase{
            "AddRefused", {"100\n", "225\n", "901\n", "705 bad address\n"}, LineOutcome::Refused, "705 bad address"},
        OdsCase{"CodeFoundAnywhere",
                {"100\n", "ok 225\n", "x901x\n", "code=795\n", "\n"},
                LineOutcome::Succeeded,
                "code=795"}),
    [](const ::testing::TestParamInfo<OdsCase>& row) { return std::string(row.param.name); });

TEST(OdsExchange, ACommunicationFailureKeepsTheLastReply) {
  // The server sends no reply to DELRR, so the client's read fails within its 500 ms line timeout.
  ScriptedLineServer server({LineStep::Send("100\n"), LineStep::ExpectLine("LOGIN *"), LineStep::Send("225 ok\n"),
                             LineStep::ExpectLine("DELRR *"), LineStep::StopReading(3s)});
  provider::TcpLineClient client("127.0.0.1", server.port(), kQuick);
  std::string lastReply;
  EXPECT_EQ(RunOdsExchange(client, kSession, lastReply), LineOutcome::Failed);
  // The failed read leaves the LOGIN reply as the last one stored.
  EXPECT_EQ(lastReply, "225 ok");
  server.Stop();
}

}  // namespace
}  // namespace velmora::solvane
