// The Generic provider: the administrator's URL template, credentials and reply rules in, the
// request that reaches the loopback provider and the status its rules give out.
#include "plugins/update/worker/generic_obj.h"

#include <gtest/gtest.h>

#include "plugins/update/update_classes.h"
#include "testsupport/provider_server/provider_test_support.h"
#include "testsupport/provider_server/provider_server.h"

namespace velmora::update {
namespace {

using plugins::kStatusCritical;
using plugins::kStatusError;
using plugins::kStatusOk;
using plugins::kStatusUnknown;
using testing::MakeWorker;
using testing::ProviderRequests;
using testing::ProviderServer;
using testing::RequestCase;
using testing::ScriptedResponse;
using Record = testing::RecordBuilder;

constexpr const char* kAddress = testing::kTableAddress;

struct GenericSettings {
  std::vector<std::string> hosts;
  std::string user;
  std::string password;
  std::string url;
  uint32_t basic = 0;
  std::string token;
  std::vector<std::string> rules;

  Record ToRecord() const {
    return Record().HostsZ(hosts).TextZ(user).TextZ(password).TextZ(url).U32(basic).Text(token).Hosts(rules);
  }
};

constexpr char kTemplate[] =
    "http://update.example.net/nic?host=###HOST###&ip=###IP###&u=###USERNAME###&p=###PASSWORD###&again=###IP###";

INSTANTIATE_TEST_SUITE_P(
    Generic, ProviderRequests,
    ::testing::Values(
        // Every placeholder, as often as it stands; the values percent-encoded.
        RequestCase{
            "CredentialsInTheUrl", CreateGenericObj,
            GenericSettings{{"a.example.org", "b.example.org"}, "me@example.org", "p&w=1", kTemplate, 0, "\n", {}}
                .ToRecord(),
            "http://update.example.net/nic?host=a.example.org,b.example.org&ip=203.0.113.7"
            "&u=me%40example.org&p=p%26w%3D1&again=203.0.113.7",
            ""},
        // With the Basic flag the credentials go in the header, and their placeholders are sent as
        // they are written.
        RequestCase{"BasicCredentials", CreateGenericObj,
                    GenericSettings{{"a.example.org"}, "user", "secret", kTemplate, 1, "\n", {}}.ToRecord(),
                    "http://update.example.net/nic?host=a.example.org&ip=203.0.113.7"
                    "&u=%23%23%23USERNAME%23%23%23&p=%23%23%23PASSWORD%23%23%23&again=203.0.113.7",
                    "Basic dXNlcjpzZWNyZXQ="},
        // A Basic flag of any value but 1 is clear.
        RequestCase{"BasicFlagTwo", CreateGenericObj,
                    GenericSettings{{"a.example.org"}, "user", "secret", kTemplate, 2, "\n", {}}.ToRecord(),
                    "http://update.example.net/nic?host=a.example.org&ip=203.0.113.7&u=user&p=secret"
                    "&again=203.0.113.7",
                    ""},
        RequestCase{
            "NoHosts", CreateGenericObj,
            GenericSettings{{}, "", "", "http://update.example.net/nic?host=###HOST###&ip=###IP###", 0, "\n", {}}
                .ToRecord(),
            "http://update.example.net/nic?host=&ip=203.0.113.7", ""},
        // An https template is updated over TLS, the server's certificate verified.
        RequestCase{"HttpsTemplate", CreateGenericObj,
                    GenericSettings{{"a.example.org"},
                                    "user",
                                    "secret",
                                    "https://secure.example.net/dyn/###HOST###?ip=###IP###",
                                    1,
                                    "\n",
                                    {}}
                        .ToRecord(),
                    "https://secure.example.net/dyn/a.example.org?ip=203.0.113.7", "Basic dXNlcjpzZWNyZXQ="}),
    testing::RowName);

// The Generic record byte for byte: the first four texts count and store their zero, the token
// line and the rules do not.
TEST(GenericObj, ReadsTheStoredRecordLayout) {
  const std::string url = "http://u.example.net/?h=###HOST###";
  // clang-format off
  std::vector<uint8_t> bytes = {
      0x01, 0x00, 0x00, 0x00,                        // one host
      0x04, 0x00, 0x00, 0x00, 'a', '.', 'b', 0x00,   // "a.b"
      0x01, 0x00, 0x00, 0x00, 0x00,                  // user ""
      0x01, 0x00, 0x00, 0x00, 0x00,                  // password ""
      static_cast<uint8_t>(url.size() + 1), 0x00, 0x00, 0x00,
  };
  bytes.insert(bytes.end(), url.begin(), url.end());
  const std::vector<uint8_t> rest = {
      0x00,                                          // the URL's zero
      0x00, 0x00, 0x00, 0x00,                        // Basic flag
      0x01, 0x00, 0x00, 0x00, ';',                   // token line
      0x01, 0x00, 0x00, 0x00,                        // one rule
      0x05, 0x00, 0x00, 0x00, 'g', '=', 'O', 'K', 'x',  // "g=OKx": an unknown status word
  };
  // clang-format on
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  ProviderServer provider;
  provider.Reply(ScriptedResponse::WithLength(200, "good;more"));
  auto worker = MakeWorker(CreateGenericObj);
  const auto outcome = testing::RunUpdate(worker, provider.ProxySetting(), &bytes, kAddress);
  EXPECT_EQ(outcome.status, kStatusUnknown);
  EXPECT_EQ(outcome.message, "a.b ::\tgood");
  ASSERT_EQ(provider.Requests().size(), 1u);
  EXPECT_EQ(provider.Requests()[0].url, "http://u.example.net/?h=a.b");
}

TEST(GenericObj, ReportsTheStatusItsRulesGiveAndRunsAgainAlike) {
  ProviderServer provider;
  const Record record = GenericSettings{
      {"a.example.org", "b.example.org"},
      "user",
      "secret",
      "http://update.example.net/?h=###HOST###&ip=###IP###",
      0,
      "<br>",
      {"badauth=CRITICAL", "nochg=OK",
       "good=OK"}}.ToRecord();
  auto worker = MakeWorker(CreateGenericObj);
  provider.Reply(ScriptedResponse::WithLength(200, "good 203.0.113.7<br>nochg 203.0.113.7\r\n"));
  auto outcome = testing::RunUpdate(worker, provider.ProxySetting(), &record.Bytes(), kAddress);
  EXPECT_EQ(outcome.result, com::S_OK);
  EXPECT_EQ(outcome.status, kStatusOk);
  EXPECT_EQ(outcome.message, "a.example.org ::\tgood 203.0.113.7\nb.example.org ::\tnochg 203.0.113.7");

  // The template is kept: a second update puts the new address in the same place.
  provider.Reply(ScriptedResponse::WithLength(404, "good<br>badauth"));
  outcome = testing::Report(worker, worker->DoEntryPoint("203.0.113.8"));
  EXPECT_EQ(outcome.result, com::S_OK);
  EXPECT_EQ(outcome.status, kStatusCritical);
  EXPECT_EQ(outcome.message, "a.example.org ::\tgood\nb.example.org ::\tbadauth");
  ASSERT_EQ(provider.Requests().size(), 2u);
  EXPECT_EQ(provider.Requests()[1].url, "http://update.example.net/?h=a.example.org,b.example.org&ip=203.0.113.8");
}

// The token line a new account's dialog offers is blank: the whole reply is the one part, and
// the rules classify it.
TEST(GenericObj, ABlankTokenLineTakesTheWholeReplyAsThePart) {
  ProviderServer provider;
  const Record record = GenericSettings{
      {"a.example.org"}, "", "", "http://update.example.net/?h=###HOST###&ip=###IP###", 0, "",
      {"good=OK", "nohost=CRITICAL"}}.ToRecord();
  auto worker = MakeWorker(CreateGenericObj);
  provider.Reply(ScriptedResponse::WithLength(200, "good 1.2.3.4"));
  auto outcome = testing::RunUpdate(worker, provider.ProxySetting(), &record.Bytes(), kAddress);
  EXPECT_EQ(outcome.result, com::S_OK);
  EXPECT_EQ(outcome.status, kStatusOk);
  EXPECT_EQ(outcome.message, "a.example.org ::\tgood 1.2.3.4");

  provider.Reply(ScriptedResponse::WithLength(200, "nohost"));
  outcome = testing::Report(worker, worker->DoEntryPoint(kAddress));
  EXPECT_EQ(outcome.status, kStatusCritical);
  EXPECT_EQ(outcome.message, "a.example.org ::\tnohost");
}

TEST(GenericObj, WithoutAUsableUrlTheUpdateFails) {
  ProviderServer provider;
  auto worker = MakeWorker(CreateGenericObj);
  auto outcome = testing::RunUpdate(worker, provider.ProxySetting(), nullptr, kAddress);
  EXPECT_EQ(outcome.result, com::E_FAIL);
  EXPECT_EQ(outcome.status, kStatusError);

  for (const std::string url :
       {"", "update.example.net/?ip=###IP###", "ftp://update.example.net/?ip=###IP###", "http:///?ip=###IP###"}) {
    const Record record = GenericSettings{{"a.example.org"}, "", "", url, 0, "\n", {"=OK"}}.ToRecord();
    worker = MakeWorker(CreateGenericObj);
    outcome = testing::RunUpdate(worker, provider.ProxySetting(), &record.Bytes(), kAddress);
    EXPECT_EQ(outcome.result, com::E_FAIL) << url;
    EXPECT_EQ(outcome.status, kStatusError) << url;
    EXPECT_EQ(outcome.message.rfind("cannot request the URL: ", 0), 0u) << url << ": " << outcome.message;
  }
  EXPECT_TRUE(provider.Requests().empty());
}

TEST(ReplyRules, SplitAtTheFirstEqualsSign) {
  const auto rule = ParseReplyRule("a=b=OK");
  ASSERT_TRUE(rule);
  EXPECT_EQ(rule->pattern, "a");
  EXPECT_EQ(rule->status, kStatusUnknown);  // "b=OK" is no status word
  EXPECT_FALSE(ParseReplyRule("good"));
  const std::pair<const char*, int16_t> words[] = {
      {"x=OK", kStatusOk},      {"x=ERROR", kStatusError}, {"x=CRITICAL", kStatusCritical},
      {"x=ok", kStatusUnknown}, {"x=", kStatusUnknown},    {"x=OK ", kStatusUnknown}};
  for (const auto& [text, status] : words) {
    ASSERT_TRUE(ParseReplyRule(text)) << text;
    EXPECT_EQ(ParseReplyRule(text)->status, status) << text;
  }
}

// Reply bodies, token lines and rules: the status and message.
struct ReplyCase {
  const char* name;
  std::vector<std::string> hosts;
  std::string token;
  std::vector<std::string> rules;
  std::string body;
  int16_t status;
  std::string message;
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class GenericReplies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(GenericReplies, GiveTheStatusOfTheirRules) {
  const ReplyCase& c = GetParam();
  std::string message;
  EXPECT_EQ(GenericReplyParser().Parse(c.body, c.hosts, c.token, c.rules, message), c.status);
  EXPECT_EQ(message, c.message);
}

const std::vector<std::string> kTwoHosts = {"a.example.org", "b.example.org"};
const std::vector<std::string> kRules = {"badauth=CRITICAL", "nohost=ERROR", "nochg=OK", "good=OK"};

INSTANTIATE_TEST_SUITE_P(
    Table, GenericReplies,
    ::testing::Values(
        ReplyCase{"OneLinePerHost", kTwoHosts, "\n", kRules, "good 1.2.3.4\nnochg 1.2.3.4", kStatusOk,
                  "a.example.org ::\tgood 1.2.3.4\nb.example.org ::\tnochg 1.2.3.4"},
        ReplyCase{"CrlfLines", kTwoHosts, "\n", kRules, "good\r\nbadauth\r\n", kStatusCritical,
                  "a.example.org ::\tgood\nb.example.org ::\tbadauth"},
        // A token of several characters is cut out whole.
        ReplyCase{"LongToken", kTwoHosts, "<br>", kRules, "good<br>nochg", kStatusOk,
                  "a.example.org ::\tgood\nb.example.org ::\tnochg"},
        // The account's status is the worst of its hosts: an error is never hidden by a later OK.
        ReplyCase{"CriticalThenOk", kTwoHosts, "\n", kRules, "badauth\ngood", kStatusCritical,
                  "a.example.org ::\tbadauth\nb.example.org ::\tgood"},
        ReplyCase{"ErrorThenOk", kTwoHosts, "\n", kRules, "nohost\ngood", kStatusError,
                  "a.example.org ::\tnohost\nb.example.org ::\tgood"},
        ReplyCase{"OkThenError", kTwoHosts, "\n", kRules, "good\nnohost", kStatusError,
                  "a.example.org ::\tgood\nb.example.org ::\tnohost"},
        // The earlier rule decides a part that two rules match.
        ReplyCase{"EarlierRuleDecides",
                  {"a"},
                  "\n",
                  {"good=OK", "error=ERROR"},
                  "good, no error",
                  kStatusOk,
                  "a ::\tgood, no error"},
        ReplyCase{"EarlierRuleDecidesOtherOrder",
                  {"a"},
                  "\n",
                  {"error=ERROR", "good=OK"},
                  "good, no error",
                  kStatusError,
                  "a ::\tgood, no error"},
        // Patterns compare with regard to case, anywhere in the part, also inside a longer word:
        // the first rule whose pattern occurs decides, so a rule for the longer word must come
        // first to tell it apart.
        ReplyCase{"CaseCounts", {"a"}, "\n", kRules, "GOOD", kStatusUnknown, "a ::\tGOOD"},
        ReplyCase{"PatternInsideALongerWord",
                  {"a", "b", "c"},
                  "\n",
                  {"good=OK"},
                  "goodbye\nnogood\nno good",
                  kStatusOk,
                  "a ::\tgoodbye\nb ::\tnogood\nc ::\tno good"},
        ReplyCase{"LongerWordRuleFirst",
                  {"a", "b"},
                  "\n",
                  {"nogood=CRITICAL", "good=OK"},
                  "goodbye\nnogood",
                  kStatusCritical,
                  "a ::\tgoodbye\nb ::\tnogood"},
        ReplyCase{"LongerWordRuleLast",
                  {"a"},
                  "\n",
                  {"good=OK", "nogood=CRITICAL"},
                  "nogood",
                  kStatusOk,
                  "a ::\tnogood"},
        ReplyCase{"ShorterWordInsideUnsuccessful",
                  {"a"},
                  "\n",
                  {"success=OK"},
                  "unsuccessful",
                  kStatusOk,
                  "a ::\tunsuccessful"},
        ReplyCase{"ErrorCodeInsideAWord",
                  {"a"},
                  "\n",
                  {"Error=CRITICAL", "Update=OK"},
                  "ErrorCode=3 Update",
                  kStatusCritical,
                  "a ::\tErrorCode=3 Update"},
        // The pattern ends at the first "=": "code" decides, with the unknown word "200=OK".
        ReplyCase{"PatternEndsAtTheFirstEquals",
                  {"a"},
                  "\n",
                  {"code=200=OK", "200=ERROR"},
                  "<result code=200 />",
                  kStatusUnknown,
                  "a ::\t<result code=200 />"},
        ReplyCase{"PatternWithPunctuation",
                  {"a"},
                  "\n",
                  {"<ok/>=OK"},
                  "<reply><ok/></reply>",
                  kStatusOk,
                  "a ::\t<reply><ok/></reply>"},
        // A lower-case status word stands for Unknown; a rule without "=" is skipped.
        ReplyCase{"LowerCaseWord", {"a"}, "\n", {"good=ok", "good=CRITICAL"}, "good", kStatusUnknown, "a ::\tgood"},
        ReplyCase{"RuleWithoutEquals", {"a"}, "\n", {"good", "good=OK"}, "good", kStatusOk, "a ::\tgood"},
        // An empty pattern is in every part.
        ReplyCase{"EmptyPattern",
                  kTwoHosts,
                  "\n",
                  {"good=OK", "=ERROR"},
                  "good\nanything",
                  kStatusError,
                  "a.example.org ::\tgood\nb.example.org ::\tanything"},
        ReplyCase{"NoRules",
                  kTwoHosts,
                  "\n",
                  {},
                  "good\ngood",
                  kStatusUnknown,
                  "a.example.org ::\tgood\nb.example.org ::\tgood"},
        // Hosts beyond the parts get an empty entry.
        ReplyCase{"MoreHostsThanParts",
                  {"a", "b", "c"},
                  "\n",
                  kRules,
                  "good\nnochg",
                  kStatusOk,
                  "a ::\tgood\nb ::\tnochg\nc ::\t"},
        // A blank token line cuts nothing: the whole reply is the one part, the first host's,
        // classified by the rules like any other part (a new account's dialog offers a blank
        // token).
        ReplyCase{"BlankTokenGood", {"a"}, "", {"good=OK", "nohost=CRITICAL"}, "good 1.2.3.4", kStatusOk,
                  "a ::\tgood 1.2.3.4"},
        ReplyCase{"BlankTokenNohost", {"a"}, "", {"good=OK", "nohost=CRITICAL"}, "nohost", kStatusCritical,
                  "a ::\tnohost"},
        // Every line of the reply is in the one part: a rule finds its pattern on the second one.
        ReplyCase{"BlankTokenMultiLineReply", {"a"}, "", {"nohost=CRITICAL", "good=OK"}, "good\r\nnohost\r\n",
                  kStatusCritical, "a ::\tgood\r\nnohost"},
        ReplyCase{"BlankTokenTwoHosts", kTwoHosts, "", kRules, "good", kStatusOk,
                  "a.example.org ::\tgood\nb.example.org ::\t"},
        ReplyCase{"NoHosts", {}, "\n", kRules, "good", kStatusUnknown, ""},
        ReplyCase{"EmptyBody", kTwoHosts, "\n", kRules, "", kStatusError, ""}),
    [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
}  // namespace velmora::update
