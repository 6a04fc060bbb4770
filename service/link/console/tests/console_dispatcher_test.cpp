// The service side of the console protocol, request by request, over a real engine (settings,
// log, task queue) and a connection that records its answers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "service/engine/core/tests/engine_fixture.h"
#include "service/monitor/pair/tests/pair_fixture.h"
#include "service/engine/core/tests/fake_outlet.h"
#include "service/link/console/console_requests.h"
#include "protocol/wire/console_login.h"
#include "protocol/wire/change_not_saved.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "platform/persist/atomic_file.h"
#include "protocol/records/record_ids.h"
#include "protocol/ha/ha_mode.h"
#include "service/engine/settings/conf_file.h"
#include "testsupport/text_count.h"

namespace velmora::link {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes Data(const wire::ProtocolMessage& m) { return Bytes(m.Data().begin(), m.Data().end()); }

// Keeps the session's state in public fields, so a test can log a session in by setting `loggedIn`
// and can read every answer and whether the session was marked for closing.
class RecordingConnection : public ConsoleConnection {
 public:
  // Fixed at 7, one of the two sessions the fake outlet knows, and the requester that queued tasks
  // are expected to carry.
  uint32_t SessionId() const override { return 7; }
  bool LoggedIn() const override { return loggedIn; }
  void SetLoggedIn(bool value) override { loggedIn = value; }
  void Reply(wire::ProtocolMessage message) override { replies.push_back(std::move(message)); }
  // Only records the wish to close; the login tests check it to tell a refusal, which ends the
  // session, from an accepted login.
  void CloseAfterReplies() override { closing = true; }

  bool loggedIn = false;
  bool closing = false;
  std::vector<wire::ProtocolMessage> replies;
};

// A dispatcher over a real engine, settings, log and task queue from the pair fixture, with a fake
// outlet for what goes to every console and a recording connection for what goes to the sender
// alone.
class Dispatcher : public ::testing::Test {
 protected:
  Dispatcher() {
    // Every request handler is registered before any test sends a request; without it each request
    // would be answered by nothing.
    RegisterConsoleRequests(dispatcher);
    // The outlet knows two sessions, the recording connection's 7 and one other, so a broadcast
    // has more than the sender to reach.
    consoles.sessions = {7, 8};
  }

  std::vector<wire::ProtocolMessage> Request(uint16_t code, const Bytes& data = {},
                                             uint16_t kind = wire::MSG_KIND_DATA) {
    // Cleared first so that the returned replies are this request's alone, not those of earlier
    // requests in the same test.
    connection.replies.clear();
    dispatcher.HandleConsoleMessage(connection, wire::ProtocolMessage(kind, code, data));
    return connection.replies;
  }
  // The one answer a request gets (a default message when it got none or several).
  wire::ProtocolMessage Answer(uint16_t code, const Bytes& data = {}) {
    const auto replies = Request(code, data);
    // A failed count is reported with the code but does not stop the test; the default message
    // returned below then makes the caller's comparison fail instead of reading out of range.
    EXPECT_EQ(replies.size(), 1u) << "code " << code;
    return replies.size() == 1 ? replies[0] : wire::ProtocolMessage();
  }
  // Sets the password through the settings directly, with no request and no login, so each test
  // starts from a known stored password.
  void StorePassword(const std::string& password) { f.settings.SetConsolePassword(password); }

  pair::PairFixture f;
  engine::FakeOutlet consoles;
  // Members are built in declaration order: `f` and `consoles` must come before the dispatcher,
  // which takes references to them.
  ConsoleDispatcher dispatcher{f.engine, f.pair, consoles};
  RecordingConnection connection;
};

// Every request but the login is dropped before a login, even a well-formed password change
// carrying the right old password: no answer, no changed setting, no queued task and nothing to
// other consoles.
TEST_F(Dispatcher, BeforeLoginNothingButTheLoginIsAnswered) {
  StorePassword("secret");
  for (uint16_t code :
       {wire::MSG_GET_VERSION, wire::MSG_GET_LOG_LIMIT, wire::MSG_GET_PROXY, wire::MSG_GET_HA_MODE, wire::MSG_GET_LOG,
        wire::MSG_TRIM_LOG, wire::MSG_EVENT_MASK, wire::MSG_GET_ACTIVE_LINK, wire::MSG_CHANGE_PASSWORD}) {
    EXPECT_TRUE(Request(code, Text("secret\tnew")).empty()) << "code " << code;
  }
  // A log limit of 5 sent while logged out must leave the default limit in place.
  Request(wire::MSG_SET_LOG_LIMIT, wire::U32Data(5));
  EXPECT_EQ(f.settings.GetLogSizeLimit(), engine::kDefaultLogSizeLimit);
  EXPECT_TRUE(f.TaskTypes().empty());
  EXPECT_TRUE(consoles.sent.empty());

  // Once logged in, the same connection is answered at once, without a new connection.
  EXPECT_EQ(Answer(wire::MSG_LOGIN, Text("secret")), wire::ProtocolMessage(wire::MSG_KIND_ANSWER, wire::MSG_LOGIN_OK));
  EXPECT_EQ(Answer(wire::MSG_GET_VERSION).Code(), wire::MSG_VERSION);
}

// Even logged in, only kind 2 (the data kind) is handled: a known code of kinds 0, 1 or 3 gets no
// answer, and so does any unregistered code of the right kind.
TEST_F(Dispatcher, OnlyKnownRequestsOfKindTwoAreHandled) {
  connection.loggedIn = true;
  for (uint16_t kind : std::vector<uint16_t>{0, 1, 3})
    EXPECT_TRUE(Request(wire::MSG_GET_VERSION, {}, kind).empty()) << kind;
  for (uint16_t code : std::vector<uint16_t>{0, 1, 6, 12, 29, 200, 306, 65535}) EXPECT_TRUE(Request(code).empty()) << code;
}

struct LoginCase {
  std::string stored;
  std::optional<std::string> sent;  // nullopt: a login without data
  // True means a login-ok answer, a logged-in session and no closing; false means a login-failed
  // answer, no login and a session marked for closing.
  bool accepted;
};

class DispatcherLogin : public Dispatcher, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(DispatcherLogin, AnswersAndRefusalsEndTheSession) {
  const LoginCase& c = GetParam();
  StorePassword(c.stored);
  const auto replies = Request(wire::MSG_LOGIN, c.sent ? Text(*c.sent) : Bytes{});
  // Either way the login gets exactly one answer, of the answer kind.
  const wire::ProtocolMessage expected(wire::MSG_KIND_ANSWER, c.accepted ? wire::MSG_LOGIN_OK : wire::MSG_LOGIN_FAILED);
  EXPECT_EQ(replies, std::vector<wire::ProtocolMessage>{expected});
  EXPECT_EQ(connection.loggedIn, c.accepted);
  EXPECT_EQ(connection.closing, !c.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DispatcherLogin,
    // No password set (its file was refused): nothing logs in, the empty login least of all.
    ::testing::Values(LoginCase{"", std::nullopt, false}, LoginCase{"", "", false}, LoginCase{"", "x", false},
                      LoginCase{"secret", std::nullopt, false}, LoginCase{"secret", "secret", true},
                      LoginCase{"secret", "Secret", false},
                      LoginCase{"secret", "secret ", false}, LoginCase{"secret", "secre", false}));

// A wrong password clears a login that was accepted earlier on the same session, and the session
// is closed too.
TEST_F(Dispatcher, ARefusedLoginAfterAnAcceptedOneLogsTheSessionOut) {
  StorePassword("secret");
  Request(wire::MSG_LOGIN, Text("secret"));
  ASSERT_TRUE(connection.loggedIn);
  Request(wire::MSG_LOGIN, Text("guess"));
  EXPECT_FALSE(connection.loggedIn);
  EXPECT_TRUE(connection.closing);
}

// `sent` is the old password, a tab and the new password; only the first tab separates them, so
// "old\tnew\tmore" sets the new password "new\tmore". `newPassword` is checked only when `changed`
// is true.
struct ChangeCase {
  std::string name;
  std::optional<std::string> sent;
  bool changed;
  std::string newPassword;
};

class DispatcherChangePassword : public Dispatcher, public ::testing::WithParamInterface<ChangeCase> {};

// A wrong or malformed change is answered like a refused login, yet unlike a login it neither logs
// the session out nor closes it.
TEST_P(DispatcherChangePassword, ChangesOnlyWithTheRightOldPassword) {
  const ChangeCase& c = GetParam();
  StorePassword("old");
  connection.loggedIn = true;
  const auto replies = Request(wire::MSG_CHANGE_PASSWORD, c.sent ? Text(*c.sent) : Bytes{});
  if (c.changed) {
    EXPECT_EQ(replies, std::vector<wire::ProtocolMessage>{
                           wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_PASSWORD_CHANGED)});
    EXPECT_FALSE(f.settings.CheckConsolePassword("old"));
    EXPECT_TRUE(f.settings.CheckConsolePassword(c.newPassword));
  } else {
    EXPECT_EQ(replies,
              std::vector<wire::ProtocolMessage>{wire::ProtocolMessage(wire::MSG_KIND_ANSWER, wire::MSG_LOGIN_FAILED)});
    EXPECT_TRUE(f.settings.CheckConsolePassword("old"));
  }
  EXPECT_FALSE(connection.closing);
  EXPECT_TRUE(connection.loggedIn);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DispatcherChangePassword,
    ::testing::Values(ChangeCase{"Right", "old\tnew", true, "new"},
                      ChangeCase{"NewWithTabs", "old\tnew\tmore", true, "new\tmore"},
                      ChangeCase{"ToEmpty", "old\t", false, ""}, ChangeCase{"WrongOld", "wrong\tnew", false, ""},
                      ChangeCase{"NoTab", "oldnew", false, ""}, ChangeCase{"NoData", std::nullopt, false, ""},
                      ChangeCase{"NewWithAZeroByte", std::string("old\tne\0w", 9), false, ""},
                      // The longest password a login can carry, and one byte more.
                      ChangeCase{"NewOfTheLongestLogin", "old\t" + std::string(wire::kMaxConsolePasswordSize, 'p'),
                                 true, std::string(wire::kMaxConsolePasswordSize, 'p')},
                      ChangeCase{"NewLongerThanALogin", "old\t" + std::string(wire::kMaxConsolePasswordSize + 1, 'p'),
                                 false, ""}),
    [](const auto& test) { return test.param.name; });

// Conf.dat's name taken by a folder: the file cannot be replaced, even by root. The change is
// answered as not saved, with why, the old password stays, and the log says why once.
TEST_F(Dispatcher, APasswordChangeThatCannotBeSavedIsAnsweredAsNotSaved) {
  StorePassword("old");
  connection.loggedIn = true;
  // A folder takes the file's name, so writing the file fails; `mkdir` must succeed or the test
  // would prove nothing.
  ASSERT_EQ(::mkdir((f.settings.GetDataFolder() + "Conf.dat").c_str(), 0700), 0);
  const auto answers = Request(wire::MSG_CHANGE_PASSWORD, Text("old\tnew"));
  ASSERT_EQ(answers.size(), 1u);
  // Decodes the answer as a not-saved report; it holds nothing when the answer is of another form.
  const auto failure = wire::ReadChangeNotSaved(answers[0]);
  ASSERT_TRUE(failure);
  EXPECT_EQ(answers[0].Kind(), wire::MSG_KIND_ANSWER);
  EXPECT_EQ(failure->request, wire::MSG_CHANGE_PASSWORD);
  EXPECT_NE(failure->reason.find("Conf.dat"), std::string::npos) << failure->reason;
  EXPECT_TRUE(f.settings.CheckConsolePassword("old"));
  EXPECT_FALSE(f.settings.CheckConsolePassword("new"));
  const std::string log = f.LogText();
  const std::string line = "The console password was not changed: ";
  ASSERT_NE(log.find(line), std::string::npos) << log;
  // Searching again from just after the first occurrence finds nothing: the line appears exactly
  // once.
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << log;
  EXPECT_NE(log.find("Conf.dat"), std::string::npos) << log;
}

// One integer setting: its set, get and answer codes, a pointer to the settings method that reads
// it in memory, and a pointer to its field in the decoded file, so one test covers each setting in
// memory and on disk.
struct IntSettingCase {
  std::string name;
  uint16_t set;
  uint16_t get;
  uint16_t answer;
  int32_t (engine::ServiceSettings::*read)();
  int32_t engine::ConfData::*field;
};

// Conf.dat as it stands on disk.
engine::ConfData ConfOnDisk(engine::ServiceSettings& settings) {
  engine::ConfData conf;
  // A missing or unreadable file leaves a default `ConfData`; the result of decoding is not
  // checked.
  if (const auto bytes = persist::ReadFile(settings.GetDataFolder() + engine::kConfFileName)) {
    engine::DecodeConf(*bytes, conf);
  }
  return conf;
}

class DispatcherIntSetting : public Dispatcher, public ::testing::WithParamInterface<IntSettingCase> {};

TEST_P(DispatcherIntSetting, SetThenGetRoundTrips) {
  const IntSettingCase& c = GetParam();
  connection.loggedIn = true;
  const int32_t before = (f.settings.*c.read)();
  // Three bytes cannot hold a 32-bit value: no answer, no change and nothing marked as unsaved.
  EXPECT_TRUE(Request(c.set, {1, 2, 3}).empty());  // too short: changes nothing
  EXPECT_EQ((f.settings.*c.read)(), before);
  EXPECT_FALSE(f.settings.IsDirty());

  // The first four bytes are read little-endian: 0x39 + 0x30 × 256 = 57 + 12288 = 12345; the fifth
  // byte, 0xEE, is ignored.
  EXPECT_TRUE(Request(c.set, {0x39, 0x30, 0, 0, 0xEE}).empty());
  EXPECT_EQ((f.settings.*c.read)(), 12345);
  // On disk before the next request is handled: nothing is left for the save tick.
  EXPECT_EQ(ConfOnDisk(f.settings).*c.field, 12345);
  EXPECT_FALSE(f.settings.IsDirty());
  // The get request answers the value as four bytes in a data message with the setting's own
  // answer code.
  EXPECT_EQ(Answer(c.get), wire::ProtocolMessage(wire::MSG_KIND_DATA, c.answer, wire::U32Data(12345)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DispatcherIntSetting,
    ::testing::Values(
        IntSettingCase{"LogLimit", wire::MSG_SET_LOG_LIMIT, wire::MSG_GET_LOG_LIMIT, wire::MSG_LOG_LIMIT,
                       &engine::ServiceSettings::GetLogSizeLimit, &engine::ConfData::logSizeLimit},
        IntSettingCase{"VersionCheckDays", wire::MSG_SET_VERSION_CHECK_DAYS, wire::MSG_GET_VERSION_CHECK_DAYS,
                       wire::MSG_VERSION_CHECK_DAYS, &engine::ServiceSettings::GetVersionCheckDays,
                       &engine::ConfData::versionCheckDays},
        IntSettingCase{"ForcedUpdateDays", wire::MSG_SET_FORCED_UPDATE_DAYS, wire::MSG_FORCED_UPDATE_DAYS,
                       wire::MSG_FORCED_UPDATE_DAYS, &engine::ServiceSettings::GetForcedUpdateDays,
                       &engine::ConfData::forcedUpdateDays},
        IntSettingCase{"RetryLimit", wire::MSG_SET_RETRY_LIMIT, wire::MSG_GET_RETRY_LIMIT, wire::MSG_RETRY_LIMIT,
                       &engine::ServiceSettings::GetRetryLimit, &engine::ConfData::retryLimit}),
    [](const auto& test) { return test.param.name; });

// Conf.dat's name taken by a folder: every setting's change (the mode's too) is answered as not
// saved, naming its request and why; the settings stay as they were, and the log names the cause
// once per change.
TEST_F(Dispatcher, ASettingsChangeThatCannotBeSavedIsAnsweredAsNotSavedAndTakenBack) {
  connection.loggedIn = true;
  // Taken before the folder is made, to show that every failed change is taken back in memory as
  // well as left unsaved.
  const engine::ConfData before = f.settings.Snapshot();
  const std::string conf = f.settings.GetDataFolder() + engine::kConfFileName;
  ASSERT_EQ(::mkdir(conf.c_str(), 0700), 0);
  Bytes mode = wire::U32Data(ha::HA_MODE_ACTIVE);
  mode.resize(8, 0);  // set unless failed over
  // Every request carries valid data, so each would change a setting if the file could be written.
  const std::vector<std::pair<uint16_t, Bytes>> changes = {
      {wire::MSG_SET_LOG_LIMIT, wire::U32Data(20000)},  {wire::MSG_SET_VERSION_CHECK_DAYS, wire::U32Data(3)},
      {wire::MSG_SET_FORCED_UPDATE_DAYS, wire::U32Data(5)}, {wire::MSG_SET_RETRY_LIMIT, wire::U32Data(7)},
      {wire::MSG_SET_PROXY, Text("proxy.invalid:3128")}, {wire::MSG_SET_EVENT_MASK, Bytes(10, 0xFF)},
      {wire::MSG_SET_HA_MODE, mode}};
  for (const auto& [code, data] : changes) {
    const auto answers = Request(code, data);
    ASSERT_EQ(answers.size(), 1u) << code;
    EXPECT_EQ(answers[0].Kind(), wire::MSG_KIND_ANSWER) << code;
    const auto failure = wire::ReadChangeNotSaved(answers[0]);
    ASSERT_TRUE(failure) << code;
    EXPECT_EQ(failure->request, code);
    // The reason is exact: the words "cannot replace", the file's full path, and the system's text
    // for the error.
    EXPECT_EQ(failure->reason, "cannot replace " + conf + ": Is a directory");
    EXPECT_TRUE(f.settings.Snapshot() == before) << code;
  }
  // One log line per failed change, seven in all, each naming the file.
  EXPECT_EQ(testing::CountOf(f.LogText(), "A console's change to Conf.dat was not made: cannot replace " + conf),
            changes.size())
      << f.LogText();
}

TEST_F(Dispatcher, ProxyRoundTripsAndNoDataClearsIt) {
  connection.loggedIn = true;
  // A stored proxy gets no answer of its own; only the get request answers with it.
  EXPECT_TRUE(Request(wire::MSG_SET_PROXY, Text("proxy.example:3128")).empty());
  EXPECT_EQ(Answer(wire::MSG_GET_PROXY),
            wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_PROXY, Text("proxy.example:3128")));
  // A set request without data clears the proxy, and the get then answers with an empty data part.
  Request(wire::MSG_SET_PROXY);
  EXPECT_EQ(f.settings.GetProxy(), "");
  const wire::ProtocolMessage empty = Answer(wire::MSG_GET_PROXY);
  EXPECT_EQ(empty.Code(), wire::MSG_PROXY);
  EXPECT_EQ(empty.Length(), 0);
}

TEST_F(Dispatcher, EventMaskTakesTheFirstTenBytes) {
  connection.loggedIn = true;
  const Bytes mask = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // Nine bytes are fewer than a mask: nothing is stored, and the mask stays at its default of ten
  // zero bytes.
  Request(wire::MSG_SET_EVENT_MASK, Bytes{9, 9, 9, 9, 9, 9, 9, 9, 9});  // short: ignored
  // A request with the mask's own code and no data answers the stored mask.
  EXPECT_EQ(Data(Answer(wire::MSG_EVENT_MASK)), Bytes(10, 0));
  Bytes longer = mask;
  longer.push_back(0xFF);
  // Eleven bytes store the first ten; the trailing 0xFF is dropped.
  Request(wire::MSG_SET_EVENT_MASK, longer);
  EXPECT_EQ(Answer(wire::MSG_EVENT_MASK), wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_EVENT_MASK, mask));
}

// The answers name each method by its plug-in id, not by its place in the list.
TEST_F(Dispatcher, LastAddressesCarryThePluginIdOfEachMethod) {
  connection.loggedIn = true;
  // Added in the order 7 then 4, so the answers below come in list order, not by id.
  f.engine.AddListItem(records::ListType::kIpDetection, engine::Bytes(engine::Method(7, "web")));
  f.engine.AddListItem(records::ListType::kIpDetection, engine::Bytes(engine::Method(4, "local")));
  // Only the method with id 7 has a last address; the one with id 4 has none.
  f.ipCache.Set(7, "192.0.2.7");
  const auto answers = Request(wire::MSG_GET_LAST_IPS);
  // Each answer is the id as four bytes, then the address text and a zero byte; with no address it
  // is the id and the zero byte alone.
  Bytes web = wire::U32Data(7);
  for (char ch : std::string("192.0.2.7")) web.push_back(static_cast<uint8_t>(ch));
  web.push_back(0);
  Bytes local = wire::U32Data(4);
  local.push_back(0);
  EXPECT_EQ(answers,
            (std::vector<wire::ProtocolMessage>{wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_LAST_IP, web),
                                                wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_LAST_IP, local)}));
}

TEST_F(Dispatcher, VersionIsFourThreeBuildOne) {
  connection.loggedIn = true;
  // The four bytes 4, 3, 1, 0 give the version as the test name reads it.
  EXPECT_EQ(Answer(wire::MSG_GET_VERSION),
            wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_VERSION, Bytes{0x04, 0x03, 0x01, 0x00}));
}

TEST_F(Dispatcher, TaskRequestsQueueATaskForThisSessionAndAnswerNothingYet) {
  connection.loggedIn = true;
  // Each of the four requests queues one task and sends no answer, so the answer comes later from
  // whatever runs the task.
  for (uint16_t code : {wire::MSG_TRIM_LOG, wire::MSG_CLEAR_LOG, wire::MSG_CHECK_VERSION, wire::MSG_GET_OS_VERSION}) {
    EXPECT_TRUE(Request(code).empty());
  }
  std::vector<std::pair<uint32_t, uint32_t>> queued;
  engine::ServiceTask t;
  while (!f.tasks.Pop(t)) queued.emplace_back(t.type, t.requester);
  // One task per request, in the order sent, each naming session 7 as its requester.
  EXPECT_EQ(queued, (std::vector<std::pair<uint32_t, uint32_t>>{
                        {engine::TASK_LOG_TRIM, 7}, {engine::TASK_LOG_CLEAR, 7},
                        {engine::TASK_VERSION_CHECK, 7}, {engine::TASK_OS_VERSION, 7}}));
}

TEST_F(Dispatcher, LogTextHasSingleLineFeedsAndAnUnreadableLogIsUnavailable) {
  connection.loggedIn = true;
  f.log.Write("first");
  f.log.Write("second");
  const wire::ProtocolMessage text = Answer(wire::MSG_GET_LOG);
  EXPECT_EQ(text.Kind(), wire::MSG_KIND_DATA);
  EXPECT_EQ(text.Code(), wire::MSG_LOG_TEXT);
  const std::string body = wire::DataText(text);
  // Each written line holds a tab before its text and ends in a single line feed; the check below
  // finds no carriage return anywhere.
  EXPECT_NE(body.find("\tfirst\n"), std::string::npos) << body;
  EXPECT_NE(body.find("\tsecond\n"), std::string::npos) << body;
  EXPECT_EQ(body.find('\r'), std::string::npos);

  // With the log closed, the request gets an answer-kind "log unavailable" instead of a data
  // message.
  f.log.Close();
  EXPECT_EQ(Answer(wire::MSG_GET_LOG), wire::ProtocolMessage(wire::MSG_KIND_ANSWER, wire::MSG_LOG_UNAVAILABLE));
}

// `current` is the mode set directly before the request; `after` is the mode expected both in the
// answer and in the settings.
struct HaModeCase {
  std::string name;
  uint32_t current;
  Bytes request;
  uint32_t after;
};

class DispatcherHaMode : public Dispatcher, public ::testing::WithParamInterface<HaModeCase> {};

// Eight bytes: the requested mode, then the force value, each as four little-endian bytes.
Bytes ModeRequest(uint32_t mode, uint32_t force) {
  Bytes b = wire::U32Data(mode);
  const Bytes f = wire::U32Data(force);
  b.insert(b.end(), f.begin(), f.end());
  return b;
}

TEST_P(DispatcherHaMode, AnswersTheModeInForce) {
  const HaModeCase& c = GetParam();
  connection.loggedIn = true;
  f.settings.SetHaMode(c.current);
  // The set request is answered with the mode in force, which is not the one asked for when the
  // change is refused.
  EXPECT_EQ(Answer(wire::MSG_SET_HA_MODE, c.request),
            wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_HA_MODE, wire::U32Data(c.after)));
  EXPECT_EQ(f.settings.GetHaMode(), c.after);
  EXPECT_EQ(Answer(wire::MSG_GET_HA_MODE),
            wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_HA_MODE, wire::U32Data(c.after)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DispatcherHaMode,
    ::testing::Values(HaModeCase{"PlainChange", 0, ModeRequest(2, 0), 2},
                      HaModeCase{"PlainChangeRefusedAfterTakeover", 4, ModeRequest(2, 0), 4},
                      HaModeCase{"PlainChangeRefusedWhenTakenOver", 3, ModeRequest(0, 0), 3},
                      HaModeCase{"ForcedChangeLeavesTakeover", 3, ModeRequest(1, 1), 1},
                      HaModeCase{"OtherForceValuesChangeNothing", 0, ModeRequest(2, 5), 0},
                      HaModeCase{"NoDataAnswersTheMode", 1, {}, 1},
                      HaModeCase{"ShortDataAnswersTheMode", 1, {2, 0, 0, 0, 0, 0, 0}, 1}),
    [](const auto& test) { return test.param.name; });

TEST_F(Dispatcher, HaRecordsOfAnUnconfiguredServiceAreTheDefaults) {
  connection.loggedIn = true;
  const wire::ProtocolMessage standby = Answer(wire::MSG_GET_STANDBY);
  EXPECT_EQ(standby.Code(), wire::MSG_STANDBY_SETTINGS);
  Bytes expectedStandby(83, 0);
  expectedStandby[0] = 1;     // version
  // 0x3C + 0xA6 × 256 = 60 + 42496 = 42556, stored low byte first.
  expectedStandby[7] = 0x3C;  // port 42556
  expectedStandby[8] = 0xA6;
  EXPECT_EQ(Data(standby), expectedStandby);

  const wire::ProtocolMessage active = Answer(wire::MSG_GET_ACTIVE);
  EXPECT_EQ(active.Code(), wire::MSG_ACTIVE_SETTINGS);
  // The active record is 208 bytes, with its port at bytes 4 and 5 and the same default port,
  // 0xA63C.
  Bytes expectedActive(208, 0);
  expectedActive[0] = 1;
  expectedActive[4] = 0x3C;
  expectedActive[5] = 0xA6;
  EXPECT_EQ(Data(active), expectedActive);
}

// The stored record answers the request that carried it, over the request's own data: bytes
// beyond the record stay, the reserved byte comes back as 0, and the file is written at once.
TEST_F(Dispatcher, HaRecordsAreStoredAndAnsweredInTheirFileLayout) {
  connection.loggedIn = true;
  // An 83-byte record, then one server entry of 277 bytes, then three bytes beyond both that must
  // come back in the answer.
  Bytes standby(83 + 277 + 3, 0);
  standby[0] = 1;       // version
  standby[83] = 1;      // the server's version
  standby[4] = 1;     // listen at start-up
  standby[6] = 1;     // reserved
  standby[7] = 0x10;  // port 0x2710 = 10000
  standby[8] = 0x27;
  standby[79] = 1;  // one server
  standby[83 + 4] = 'w';
  standby[83 + 5] = 'e';
  standby[83 + 6] = 'b';
  standby[83 + 277] = 0xEE;  // beyond the record
  const wire::ProtocolMessage stored = Answer(wire::MSG_SET_STANDBY, standby);
  EXPECT_EQ(stored.Code(), wire::MSG_STANDBY_SETTINGS);
  Bytes expected = standby;
  // The only difference between sent and answered: the reserved byte comes back as 0.
  expected[6] = 0;
  EXPECT_EQ(Data(stored), expected);
  // The file holds the record and its server, 83 + 277 = 360 bytes, without the three extra bytes;
  // a later get answers exactly the file.
  Bytes file(expected.begin(), expected.end() - 3);
  EXPECT_EQ(persist::ReadFile(f.root.DataFolder() + "Stdby.dat"), file);
  EXPECT_EQ(Data(Answer(wire::MSG_GET_STANDBY)), file);
  // The stored record also reaches the running pair, which now knows the server named "web".
  ASSERT_TRUE(f.pair.Standby().FindServer("web"));

  Bytes active(208, 0);
  active[0] = 1;
  active[4] = 0x11;  // port 0x2711 = 10001
  active[5] = 0x27;
  active[13] = 1;  // reserved
  active[16] = 'a';
  // A port of 0 is no port: the record is refused, nothing stored and nothing answered.
  Bytes noPort = active;
  noPort[4] = noPort[5] = 0;
  EXPECT_TRUE(Request(wire::MSG_SET_ACTIVE, noPort).empty());
  // The refused record left no file behind.
  EXPECT_FALSE(persist::ReadFile(f.root.DataFolder() + "Activ.dat"));
  const wire::ProtocolMessage activeStored = Answer(wire::MSG_SET_ACTIVE, active);
  EXPECT_EQ(activeStored.Code(), wire::MSG_ACTIVE_SETTINGS);
  // After zeroing the reserved byte the answer and the file equal the sent record, which has no
  // bytes beyond it.
  active[13] = 0;
  EXPECT_EQ(Data(activeStored), active);
  EXPECT_EQ(persist::ReadFile(f.root.DataFolder() + "Activ.dat"), active);
  EXPECT_TRUE(Request(wire::MSG_SET_ACTIVE).empty());  // no data: nothing stored, no answer
}

// The link and standby-server requests are commands for the link thread; a value other than 0
// or 1 (or none) changes nothing.
TEST_F(Dispatcher, LinkAndListenRequestsQueueLinkCommands) {
  connection.loggedIn = true;
  struct Case {
    uint32_t mode;
    uint16_t code;
    Bytes data;
    std::vector<uint32_t> commands;
  };
  // Each case names the mode set before the request, the request and its data, and the link
  // commands expected in order: the same request can connect in one mode and only report in
  // another.
  const std::vector<Case> cases = {
      {1, wire::MSG_ACTIVE_LINK, wire::U32Data(1), {pair::HA_CMD_CONNECT}},
      {0, wire::MSG_ACTIVE_LINK, wire::U32Data(1), {pair::HA_CMD_REPORT_LINK}},
      {1,
       wire::MSG_ACTIVE_LINK,
       wire::U32Data(0),
       {pair::HA_CMD_SEND_LINK, pair::HA_CMD_DISCONNECT, pair::HA_CMD_REPORT_LINK}},
      {1, wire::MSG_ACTIVE_LINK, wire::U32Data(7), {}},
      {1, wire::MSG_GET_ACTIVE_LINK, {}, {pair::HA_CMD_REPORT_LINK}},
      {2, wire::MSG_STANDBY_LISTEN, wire::U32Data(1), {pair::HA_CMD_START_LISTEN}},
      {1, wire::MSG_STANDBY_LISTEN, wire::U32Data(1), {pair::HA_CMD_REPORT_LISTEN}},
      {4, wire::MSG_STANDBY_LISTEN, wire::U32Data(0), {pair::HA_CMD_STOP_LISTEN, pair::HA_CMD_REPORT_LISTEN}},
      {2, wire::MSG_STANDBY_LISTEN, {}, {}},
      {2, wire::MSG_GET_STANDBY_LISTEN, {}, {pair::HA_CMD_REPORT_LISTEN}},
      {3, wire::MSG_FAILBACK, {}, {pair::HA_CMD_FAILBACK}},
  };
  for (const Case& c : cases) {
    // Set directly before each case, since the expected commands depend on the mode in force.
    f.settings.SetHaMode(c.mode);
    EXPECT_TRUE(Request(c.code, c.data).empty()) << c.code;  // nothing to the sender alone
    std::vector<uint32_t> commands;
    // Draining empties the queue, so each case sees only the commands its own request queued.
    for (const auto& job : f.Drain(f.ha)) commands.push_back(job.command);
    EXPECT_EQ(commands, c.commands) << c.code << " in mode " << c.mode;
  }
  // Results go through the link thread, never straight to the consoles.
  EXPECT_TRUE(consoles.sent.empty());
}

TEST_F(Dispatcher, TargetStateNamesTheServerAsNotConnected) {
  connection.loggedIn = true;
  // The name is read up to its zero byte: the trailing 'x' is ignored.
  Request(wire::MSG_GET_TARGET_STATE, Bytes{'w', 'e', 'b', 0, 'x'});
  // A request without a name queues nothing, so only the first request's job is expected.
  Request(wire::MSG_GET_TARGET_STATE);  // no name: nothing
  const auto jobs = f.Drain(f.ha);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].command, pair::HA_CMD_TO_CONSOLES);
  // Queued for every console: a first byte 0 (not connected, as the test name reads it), the
  // name's length 3 as four little-endian bytes, then the name without its zero.
  EXPECT_EQ(jobs[0].message,
            wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_TARGET_STATE, Bytes{0, 3, 0, 0, 0, 'w', 'e', 'b'}));
}

// A mode change is applied at once: a standby that becomes standalone updates its accounts
// again, and a standalone node that becomes a standby stops updating them.
TEST_F(Dispatcher, ModeChangeReappliesTheModeToTheAccounts) {
  connection.loggedIn = true;
  ASSERT_TRUE(f.engine.AddListItem(records::ListType::kDdns, engine::Bytes(engine::Account(5, 1, "home"))));
  // The account's addition queues updates of its own; draining them leaves the counts below to the
  // mode alone.
  f.Drain(f.ddns);
  // Asks the engine to queue updates with `records::kNoId` and counts how many update jobs that
  // queued, draining them for the next count.
  const auto queuedUpdates = [&] {
    f.engine.QueueUpdatesForMethod(records::kNoId);
    return f.Drain(f.ddns).size();
  };
  // Mode 2 queues none, mode 0 queues one, a forced 2 queues none again and a forced 1 queues one:
  // each change takes effect before its answer.
  EXPECT_EQ(Answer(wire::MSG_SET_HA_MODE, ModeRequest(2, 0)),
            wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_HA_MODE, wire::U32Data(2)));
  EXPECT_EQ(queuedUpdates(), 0u);
  EXPECT_EQ(Answer(wire::MSG_SET_HA_MODE, ModeRequest(0, 0)),
            wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_HA_MODE, wire::U32Data(0)));
  EXPECT_EQ(queuedUpdates(), 1u);
  EXPECT_EQ(Answer(wire::MSG_SET_HA_MODE, ModeRequest(2, 1)),
            wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_HA_MODE, wire::U32Data(2)));
  EXPECT_EQ(queuedUpdates(), 0u);
  EXPECT_EQ(Answer(wire::MSG_SET_HA_MODE, ModeRequest(1, 1)),
            wire::ProtocolMessage(wire::MSG_KIND_DATA, wire::MSG_HA_MODE, wire::U32Data(1)));
  EXPECT_EQ(queuedUpdates(), 1u);
}

}  // namespace
}  // namespace velmora::link
