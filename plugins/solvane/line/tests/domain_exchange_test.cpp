// The 3domain dialogue against a scripted server that checks every command, the challenge
// response included (worked out independently of the code under test).
#include "plugins/solvane/line/domain_exchange.h"

#include <gtest/gtest.h>

#include "testsupport/line_server/scripted_line_server.h"

namespace velmora::solvane {
namespace {

using namespace std::chrono_literals;
using testing::LineStep;
using testing::ScriptedLineServer;

// Short timeouts keep the failing cases quick. maxLine bounds the reply lines the client will
// take.
constexpr provider::LineLimits kQuick{.maxLine = 511, .lineTimeout = 500ms, .sendTimeout = 500ms, .connectTimeout = 2s};
const LineSession kSession{"home", "s3cret", "www.example.org", "203.0.113.7"};
// MD5(MD5("s3cret") as 16 bytes, then the 16 challenge bytes 00 11 .. ff).
constexpr char kResponse[] = "64a5e69dab089ba349a9206788819f50";

struct Played {
  LineOutcome outcome;
  std::string lastReply;
  std::vector<std::string> problems;
};

// Waits for the server to finish its script before stopping it, so that its problem list is
// complete.
Played Exchange(const std::vector<LineStep>& script) {
  ScriptedLineServer server(script);
  provider::TcpLineClient client("127.0.0.1", server.port(), kQuick);
  Played run;
  run.outcome = RunDomainExchange(client, kSession, run.lastReply);
  server.WaitDone(5s);
  server.Stop();
  run.problems = server.Problems();
  return run;
}

// The dialogue up to the login's challenge.
std::vector<LineStep> UpToChallenge(const std::string& challengeLine) {
  // The greeting is passed over without being stored; only the replies to AGENT and LOGIN land in
  // lastReply.
  return {LineStep::Send("+3domain update server ready\r\n"), LineStep::ExpectLine("AGENT Velmora/3.1.1"),
          LineStep::Send("OK agent\r\n"), LineStep::ExpectLine("LOGIN home digest-md5"), LineStep::Send(challengeLine)};
}

TEST(DomainExchange, AnswersTheChallengeAndUpdates) {
  // Upper-case hexadecimal and CR LF line endings; the carriage return must not reach the
  // challenge text.
  std::vector<LineStep> script = UpToChallenge("CHALLENGE 00112233445566778899AABBCCDDEEFF\r\n");
  for (LineStep step : {LineStep::ExpectLine(std::string("RESPONSE ") + kResponse), LineStep::Send("OK welcome\r\n"),
                        LineStep::ExpectLine("A_UPDATE online www.example.org 203.0.113.7"),
                        LineStep::Send("OK updated www.example.org\r\n"), LineStep::ExpectLine("EXIT"),
                        LineStep::Send("BYE\r\n"), LineStep::ExpectClose()})
    script.push_back(step);
  const Played run = Exchange(script);
  EXPECT_TRUE(run.problems.empty()) << run.problems.front();
  EXPECT_EQ(run.outcome, LineOutcome::Succeeded);
  // The reply to A_UPDATE stays in lastReply, because the reply read after EXIT is not stored.
  EXPECT_EQ(run.lastReply, "OK updated www.example.org") << "the update's reply, without its carriage return";
}

TEST(DomainExchange, ARefusedStepEndsTheDialogueWithItsReply) {
  struct Case {
    const char* name;
    std::vector<LineStep> script;
    LineOutcome outcome;
    std::string lastReply;
  };
  // Lower-case hexadecimal with a bare line feed must produce the same RESPONSE as the upper-case
  // challenge.
  std::vector<LineStep> badResponse = UpToChallenge("CHALLENGE 00112233445566778899aabbccddeeff\n");
  badResponse.push_back(LineStep::ExpectLine(std::string("RESPONSE ") + kResponse));
  badResponse.push_back(LineStep::Send("ERR wrong password\n"));
  badResponse.push_back(LineStep::ExpectClose());
  const Case cases[] = {
      {"agent refused",
       {LineStep::Send("hello\n"), LineStep::ExpectLine("AGENT *"), LineStep::Send("ERR old agent\n"),
        LineStep::ExpectClose()},
       LineOutcome::Refused,
       "ERR old agent"},
      {"no challenge",
       {LineStep::Send("hello\n"), LineStep::ExpectLine("AGENT *"), LineStep::Send("OK\n"),
        LineStep::ExpectLine("LOGIN *"), LineStep::Send("ERR unknown user\n"), LineStep::ExpectClose()},
       LineOutcome::Refused,
       "ERR unknown user"},
      {"odd challenge",
       [] {
         // 31 hexadecimal digits form an odd length, so no RESPONSE is sent. The server then
         // expects only the close, and lastReply holds the challenge line.
         auto s = UpToChallenge("CHALLENGE 00112233445566778899AABBCCDDEEF\n");
         s.push_back(LineStep::ExpectClose());
         return s;
       }(),
       LineOutcome::Refused, "CHALLENGE 00112233445566778899AABBCCDDEEF"},
      {"challenge not hexadecimal",
       [] {
         // The even-length challenge contains an 'X', which HexValue rejects.
         auto s = UpToChallenge("CHALLENGE 0011223344556677889XAABBCCDDEEFF\n");
         s.push_back(LineStep::ExpectClose());
         return s;
       }(),
       LineOutcome::Refused, "CHALLENGE 0011223344556677889XAABBCCDDEEFF"},
      {"response refused", badResponse, LineOutcome::Refused, "ERR wrong password"},
      {"closed before the greeting", {}, LineOutcome::Failed, ""},
      {"closed in the middle of a reply",
       {LineStep::Send("hello\n"), LineStep::ExpectLine("AGENT *"), LineStep::Send("OK ag")},
       LineOutcome::Failed,
       ""},
  };
  for (const Case& c : cases) {
    const Played run = Exchange(c.script);
    EXPECT_TRUE(run.problems.empty()) << c.name << ": " << run.problems.front();
    EXPECT_EQ(run.outcome, c.outcome) << c.name;
    EXPECT_EQ(run.lastReply, c.lastReply) << c.name;
  }
}

TEST(DomainExchange, ASessionWithALineBreakSendsNothing) {
  ScriptedLineServer server({LineStep::Send("hello\n"), LineStep::ExpectClose()});
  provider::TcpLineClient client("127.0.0.1", server.port(), kQuick);
  LineSession session = kSession;
  // The line feed in the host makes LineSessionFault non-empty, so RunLineExchange fails before
  // connecting and the server receives nothing.
  session.host = "www.example.org\nA_UPDATE online other.example.org";
  std::string lastReply;
  EXPECT_EQ(RunDomainExchange(client, session, lastReply), LineOutcome::Failed);
  server.Stop();
  EXPECT_TRUE(server.Received().empty());
}

TEST(DomainResponse, DecodesTheChallengeInEitherCase) {
  EXPECT_EQ(DomainResponse("s3cret", "00112233445566778899AABBCCDDEEFF"), kResponse);
  EXPECT_EQ(DomainResponse("s3cret", "00112233445566778899aabbccddeeff"), kResponse);
  // An empty challenge is valid: the response is the MD5 of the password's raw digest alone.
  EXPECT_EQ(DomainResponse("s3cret", ""), "7027d05230fc60969e02096eee5fedcc") << "the password's digest alone";
  // "0" and the challenge ending in "\r" have odd lengths; "0g", "00 1" and "-1" contain
  // non-hexadecimal characters.
  for (const char* bad : {"0", "0g", "00 1", "00112233445566778899AABBCCDDEEFF\r", "-1"}) {
    EXPECT_FALSE(DomainResponse("s3cret", bad)) << bad;
  }
}

}  // namespace
}  // namespace velmora::solvane
