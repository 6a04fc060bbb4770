// The line-protocol providers as the service drives them: a settings record in, the dialogue a
// scripted server sees; the server's replies in, the status and message out.
#include <gtest/gtest.h>

#include "plugins/solvane/solvane_classes.h"
#include "plugins/solvane/worker/line_provider_objs.h"
#include "testsupport/line_server/scripted_line_server.h"
#include "testsupport/provider_server/provider_test_support.h"

namespace velmora::solvane {
namespace {

using namespace std::chrono_literals;
using plugins::kStatusError;
using plugins::kStatusOk;
using testing::LineStep;
using testing::Outcome;
using testing::ScriptedLineServer;
using Record = testing::RecordBuilder;

// The 511-byte line limit is below the 2000-byte lines used by the reply rows further down. The
// half-second line and send timeouts keep the failing rows short.
constexpr provider::LineLimits kQuick{.maxLine = 511, .lineTimeout = 500ms, .sendTimeout = 500ms, .connectTimeout = 2s};
// This address goes to DoEntryPoint and appears in the expected update commands: A_UPDATE for
// 3domain and ADDRR for ODS.
constexpr char kAddress[] = "203.0.113.7";

using CreateForFn = com::HRESULT (*)(const std::string&, uint16_t, const provider::LineLimits&, const com::Guid&,
                                     void**);

// Creates a worker for loopback and the scripted server's port, then calls SetProxy and SetData
// before DoEntryPoint, so the record is loaded before the dialogue starts. testing::Report then
// gathers the returned HRESULT and the worker's status and message into an Outcome.
Outcome Update(CreateForFn create, const Record& record, uint16_t port) {
  com::ComPtr<plugins::IIPUpdate> worker;
  EXPECT_EQ(create("127.0.0.1", port, kQuick, plugins::IIPUpdate::kIid, worker.PutVoid()), com::S_OK);
  EXPECT_EQ(worker->SetProxy("proxy.example.org:8080"), com::S_OK) << "taken and not used";
  EXPECT_EQ(worker->SetData(plugins::SettingsToVariant(record.Bytes())), com::S_OK);
  return testing::Report(worker, worker->DoEntryPoint(kAddress));
}

// The 3domain dialogue with the server's side filled in: `response` is the RESPONSE line expected.
std::vector<LineStep> DomainDialogue(const std::string& login, const std::string& response, const std::string& update) {
  // The server speaks first. Each client line must equal the expected text. The challenge is
  // fixed, so the RESPONSE line is the same on every run. After EXIT and BYE the client must close
  // the connection.
  return {LineStep::Send("+OK 3domain\r\n"),
          LineStep::ExpectLine("AGENT Velmora/3.1.1"),
          LineStep::Send("OK\r\n"),
          LineStep::ExpectLine(login),
          LineStep::Send("CHALLENGE 00112233445566778899aabbccddeeff\r\n"),
          LineStep::ExpectLine(response),
          LineStep::Send("OK logged in\r\n"),
          LineStep::ExpectLine(update),
          LineStep::Send("OK updated\r\n"),
          LineStep::ExpectLine("EXIT"),
          LineStep::Send("BYE\r\n"),
          LineStep::ExpectClose()};
}

// The ODS server answers with numeric codes. The client logs in, deletes the host's record, adds
// the new A record and quits. The server then expects the client to close.
std::vector<LineStep> OdsDialogue(const std::string& login, const std::string& remove, const std::string& add) {
  return {LineStep::Send("100 ODS\r\n"),   LineStep::ExpectLine(login),       LineStep::Send("225 ok\r\n"),
          LineStep::ExpectLine(remove),    LineStep::Send("901 deleted\r\n"), LineStep::ExpectLine(add),
          LineStep::Send("795 added\r\n"), LineStep::ExpectLine("QUIT"),      LineStep::Send("200 bye\r\n"),
          LineStep::ExpectClose()};
}

// Holds one provider's request case: its factory, the settings record it is given, and the full
// dialogue the server checks line by line.
struct LineRequestRow {
  const char* name;
  CreateForFn create;
  Record record;
  std::vector<LineStep> dialogue;
};
// Gives gtest the row's name to print, instead of a dump of the struct's bytes.
void PrintTo(const LineRequestRow& row, std::ostream* os) { *os << row.name; }

class LineRequests : public ::testing::TestWithParam<LineRequestRow> {};

// Runs one provider against its dialogue. It waits up to 5 s for the script to end, then requires
// no mismatches and an Ok status.
TEST_P(LineRequests, CarryTheRecordsSettings) {
  const LineRequestRow& row = GetParam();
  ScriptedLineServer server(row.dialogue);
  const Outcome outcome = Update(row.create, row.record, server.port());
  ASSERT_TRUE(server.WaitDone(5s));
  // gtest evaluates the streamed message only when the check fails, so front() is called only when
  // Problems() is not empty.
  EXPECT_TRUE(server.Problems().empty()) << server.Problems().front();
  EXPECT_EQ(outcome.status, kStatusOk) << outcome.message;
}

// The two providers read their texts in different orders. The ODS login line carries "pass word"
// as it stands, space included. The last argument names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Solvane, LineRequests,
    ::testing::Values(
        // 3domain: user, password, host. The response is MD5 of MD5("s3cret") and the challenge bytes.
        LineRequestRow{"Domain", CreatedomainObjFor, Record().Text("home").Text("s3cret").Text("www.example.org"),
                       DomainDialogue("LOGIN home digest-md5", "RESPONSE 64a5e69dab089ba349a9206788819f50",
                                      "A_UPDATE online www.example.org 203.0.113.7")},
        // ODS: host, user, password.
        LineRequestRow{
            "Ods", CreateOdsObjFor, Record().Text("www.example.org").Text("home").Text("pass word"),
            OdsDialogue("LOGIN home pass word", "DELRR www.example.org", "ADDRR www.example.org A 203.0.113.7")}),
    [](const ::testing::TestParamInfo<LineRequestRow>& row) { return std::string(row.param.name); });

// These are the same records the request rows use. The reply rows reuse them, so only the server's
// lines vary.
const Record kDomainRecord = Record().Text("home").Text("s3cret").Text("www.example.org");
const Record kOdsRecord = Record().Text("www.example.org").Text("home").Text("pass word");

// The HRESULT, status and message expected after the server replies.
struct LineReplyRow {
  const char* name;
  CreateForFn create;
  std::vector<LineStep> script;
  com::HRESULT result;
  int16_t status;
  std::string message;
};
void PrintTo(const LineReplyRow& row, std::ostream* os) { *os << row.name; }

class LineReplies : public ::testing::TestWithParam<LineReplyRow> {};

// Does not wait for the script to end. Stop closes the server at whatever step it reached, because
// some scripts stop before the client has finished.
TEST_P(LineReplies, GiveTheirStatusAndMessage) {
  const LineReplyRow& row = GetParam();
  ScriptedLineServer server(row.script);
  // The record is chosen by comparing function pointers: any factory other than CreateOdsObjFor
  // gets the 3domain record.
  const Outcome outcome = Update(row.create, row.create == CreateOdsObjFor ? kOdsRecord : kDomainRecord, server.port());
  EXPECT_EQ(outcome.result, row.result);
  EXPECT_EQ(outcome.status, row.status);
  EXPECT_EQ(outcome.message, row.message);
  server.Stop();
}

// The server's lines in answer to each command (the first one is the greeting).
std::vector<LineStep> Replies(const std::vector<std::string>& replies) {
  // The greeting is sent first. Every later reply follows an ExpectLine("*") step that accepts
  // whatever command the client sends. For example, {"hi", "OK", "CHALLENGE 00"} becomes Send hi,
  // any line, Send OK, any line, Send CHALLENGE 00.
  std::vector<LineStep> script{LineStep::Send(replies.front())};
  for (size_t i = 1; i < replies.size(); ++i) {
    script.push_back(LineStep::ExpectLine("*"));
    script.push_back(LineStep::Send(replies[i]));
  }
  return script;
}

// Lines of 2 000 bytes, beyond the client's limit of 511: a challenge, and lines full of the
// words a step looks for.
const std::string kLongChallenge = "CHALLENGE " + std::string(1990, 'a');
// Appends whole copies until the length reaches at least `bytes`. "OK " needs 667 copies to reach
// 2000, giving 2001 bytes. "795 " needs 500 copies, exactly 2000 bytes.
std::string Repeated(const std::string& word, size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += word;
  return text;
}
const std::string kLongOk = Repeated("OK ", 2000);
const std::string kLong795 = Repeated("795 ", 2000);

// Replies may end in "\r\n" or a bare "\n". OdsUpdated answers the delete with "300 none" and
// still succeeds. DomainNoGreeting's server sends nothing and yields "Error!". OdsNoGreeting stops
// reading for 2 s and yields the TCP error text. The long-line rows show that a line over the
// limit is skipped and the next line is taken as the reply.
INSTANTIATE_TEST_SUITE_P(
    Solvane, LineReplies,
    ::testing::Values(
        LineReplyRow{"DomainUpdated", CreatedomainObjFor,
                     Replies({"hi\r\n", "OK\r\n", "CHALLENGE 00\r\n", "OK\r\n", "OK updated\r\n", "BYE\r\n"}),
                     com::S_OK, kStatusOk, "OK updated"},
        LineReplyRow{"DomainResponseRefused", CreatedomainObjFor,
                     Replies({"hi\n", "OK\n", "CHALLENGE 00\n", "ERR bad response\n"}), com::E_FAIL, kStatusError,
                     "ERR bad response"},
        LineReplyRow{"DomainUpdateRefused", CreatedomainObjFor,
                     Replies({"hi\n", "OK\n", "CHALLENGE 00\n", "OK\n", "ERR not your host\r\n"}), com::E_FAIL,
                     kStatusError, "ERR not your host"},
        LineReplyRow{"DomainNoGreeting", CreatedomainObjFor, {}, com::E_FAIL, kStatusError, "Error!"},
        LineReplyRow{"OdsUpdated", CreateOdsObjFor, Replies({"100\r\n", "225\r\n", "300 none\r\n", "795 added\r\n"}),
                     com::S_OK, kStatusOk, "795 added"},
        LineReplyRow{"OdsLoginRefused", CreateOdsObjFor, Replies({"100\n", "550 who are you\n"}), com::E_FAIL,
                     kStatusError, "550 who are you"},
        LineReplyRow{"OdsClosedAfterLogin", CreateOdsObjFor, Replies({"100\n", "225 welcome\n"}), com::E_FAIL,
                     kStatusError, "225 welcome"},
        // A greeting longer than the client's line limit is read to its end; a longer reply line is
        // passed over and never taken as the reply, even when it holds the word looked for.
        LineReplyRow{"DomainLongGreeting", CreatedomainObjFor,
                     Replies({std::string(2000, 'g') + "\r\n", "OK\r\n", "CHALLENGE 00\r\n", "OK\r\n",
                              "OK updated\r\n", "BYE\r\n"}),
                     com::S_OK, kStatusOk, "OK updated"},
        LineReplyRow{"DomainLongLineBeforeTheChallenge", CreatedomainObjFor,
                     Replies({"hi\r\n", "OK\r\n", kLongChallenge + "\r\nCHALLENGE 00\r\n", "OK\r\n", "OK updated\r\n",
                              "BYE\r\n"}),
                     com::S_OK, kStatusOk, "OK updated"},
        LineReplyRow{"DomainLongOkLineIsNoReply", CreatedomainObjFor,
                     Replies({"hi\n", kLongOk + "\nERR old agent\n"}), com::E_FAIL, kStatusError, "ERR old agent"},
        LineReplyRow{"OdsLongGreeting", CreateOdsObjFor,
                     Replies({std::string(2000, 'g') + "\r\n", "225\r\n", "300 none\r\n", "795 added\r\n"}),
                     com::S_OK, kStatusOk, "795 added"},
        LineReplyRow{"OdsLong795LineIsNoReply", CreateOdsObjFor,
                     Replies({"100\n", "225\n", "901\n", kLong795 + "\n705 bad address\n"}), com::E_FAIL,
                     kStatusError, "705 bad address"},
        LineReplyRow{"OdsNoGreeting",
                     CreateOdsObjFor,
                     {LineStep::StopReading(2s)},
                     com::E_FAIL,
                     kStatusError,
                     "TCP communication error."}),
    [](const ::testing::TestParamInfo<LineReplyRow>& row) { return std::string(row.param.name); });

// A value that would end a command line early is refused before anything is sent: the
// provider's failure text says which value and why.
TEST(LineProviders, AValueWithALineBreakSendsNothing) {
  // Holds one record with a bad value, and the exact failure text expected for it.
  struct Case {
    CreateForFn create;
    Record record;
    std::string message;
  };
  // Each bad value carries a line break or a zero byte that would otherwise start or cut short a
  // command. The string built with an explicit length of 5 keeps its zero byte. The domain
  // provider's texts begin "Error!" and the ODS provider's texts begin "TCP communication error.".
  const Case cases[] = {
      {CreatedomainObjFor, Record().Text("home\r\nA_UPDATE online other.example.org").Text("s3cret").Text("h"),
       "Error! The user holds a carriage return; nothing was sent."},
      {CreatedomainObjFor, Record().Text("home").Text("s3cret").Text(std::string("www\0x", 5)),
       "Error! The host holds a zero byte; nothing was sent."},
      {CreateOdsObjFor, Record().Text("www.example.org\nADDRR other.example.org A 1.2.3.4").Text("home").Text("pw"),
       "TCP communication error. The host holds a line feed; nothing was sent."},
      {CreateOdsObjFor, Record().Text("www.example.org").Text("home").Text("pass\nQUIT"),
       "TCP communication error. The password holds a line feed; nothing was sent."},
  };
  for (const Case& c : cases) {
    // The server greets and then records any one line. An empty Received() afterwards therefore
    // shows that not even the first command was written.
    ScriptedLineServer server({LineStep::Send("100 hello\r\n"), LineStep::ExpectLine("*")});
    const Outcome outcome = Update(c.create, c.record, server.port());
    EXPECT_EQ(outcome.result, com::E_FAIL) << c.message;
    EXPECT_EQ(outcome.status, kStatusError) << c.message;
    EXPECT_EQ(outcome.message, c.message);
    // Stopping first means Received() is final when it is checked.
    server.Stop();
    EXPECT_TRUE(server.Received().empty()) << c.message;
  }
}

// Uses the plain factories, which take no address or port, to check GetID on each worker.
TEST(LineProviders, AnswerTheirIds) {
  const std::pair<testing::CreateFn, int32_t> workers[] = {{CreatedomainObj, plugins::kDomain},
                                                           {CreateOdsObj, plugins::kOds}};
  for (const auto& [create, id] : workers) {
    // This starts at 0, so a GetID that returns S_OK without writing its argument fails the check.
    int32_t answered = 0;
    EXPECT_EQ(testing::MakeWorker(create)->GetID(&answered), com::S_OK);
    EXPECT_EQ(answered, id);
  }
}

}  // namespace
}  // namespace velmora::solvane
