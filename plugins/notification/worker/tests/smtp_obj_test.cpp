// The e-mail notifier against real servers on loopback ports: Debian's aiosmtpd, which stores and
// parses back what it accepts, and a scripted server that stays silent.

#include "plugins/notification/worker/smtp_obj.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugins/common/settings_record.h"
#include "testsupport/line_server/scripted_line_server.h"
#include "testsupport/smtp_sink/smtp_sink.h"

namespace velmora::notification {
namespace {

using namespace std::chrono_literals;
using testing::SmtpSink;

// Tests the SMTP worker directly. Each case builds settings aimed at the loopback sink and loads
// them with InitData and SetData. It then calls DoEntryPoint with an address, a name and an event
// code, and reads either what the sink stored or the text GetErrorMessage returns. The fixture's
// worker has a ten-second reply timeout, and the silent-server case swaps in one of 300 ms.
// Settings are replaced on the same worker between sends, which the port and short-record cases
// depend on.
const std::string kUser = "mailbot";
const std::string kPassword = "Pa55:w0rd!";

// The sink keeps CRLF line ends; removing every CR lets the body be compared against plain
// newlines.
std::string WithoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

class SmtpObjTest : public ::testing::Test {
 protected:
  // replyTimeout is handed to the worker so the silent-server case can lower it. AddRef gives the
  // new worker a reference before the ComPtr takes it over through Adopt.
  static com::ComPtr<SMTP> MakeWorker(std::chrono::milliseconds replyTimeout = 10s) {
    auto* worker = new SMTP(replyTimeout);
    worker->AddRef();
    return com::ComPtr<SMTP>::Adopt(worker);
  }

  SmtpSettings Settings(const std::string& password = kPassword) const {
    return {"127.0.0.1", kUser, password, "velmora@example.test", "admin@example.test", false,
            static_cast<int32_t>(sink.port()), true};
  }

  // A failing ASSERT inside a helper ends only the helper, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop the test.
  static void Configure(SMTP& worker, const SmtpSettings& settings) {
    ASSERT_EQ(worker.InitData(), com::S_OK);
    ASSERT_EQ(worker.SetData(plugins::SettingsToVariant(WriteSmtpSettings(settings))), com::S_OK);
  }

  // Reading the text clears it, as the refused-login case checks, so each read returns what
  // happened since the previous one.
  static std::string Error(SMTP& worker) {
    BSTR text;
    EXPECT_EQ(worker.GetErrorMessage(&text), com::S_OK);
    return text;
  }

  // A zero port is taken as a sink that failed to start, and its log is shown with the failure.
  void SetUp() override { ASSERT_NE(sink.port(), 0) << sink.Log(); }

  SmtpSink sink{kUser, kPassword};
  // Built fresh for each test; a case may assign a new one, which releases this one.
  com::ComPtr<SMTP> worker = MakeWorker();
};

// Two sends through one worker give two separate mails, each with its own subject and one
// text/plain part. The first body lists the name and address and ends with a signature after a row
// of stars.
TEST_F(SmtpObjTest, AnEventIsMailedAfterAuthLogin) {
  ASSERT_NO_FATAL_FAILURE(Configure(*worker.Get(), Settings()));
  ASSERT_EQ(worker->DoEntryPoint("1.2.3.4", "Office", 0x100), com::S_OK) << Error(*worker.Get()) << sink.Log();
  // A second event through the same worker is a mail of its own, with its one body.
  ASSERT_EQ(worker->DoEntryPoint("", "", 0x002), com::S_OK) << Error(*worker.Get()) << sink.Log();

  const auto mails = sink.Messages();
  ASSERT_EQ(mails.size(), 2u) << sink.Log();
  EXPECT_EQ(mails[0].authUser, kUser);
  EXPECT_EQ(mails[0].mailFrom, "velmora@example.test");
  EXPECT_THAT(mails[0].recipients, ::testing::ElementsAre("admin@example.test"));
  EXPECT_EQ(mails[0].Header("From"), "<velmora@example.test>");
  EXPECT_EQ(mails[0].Header("To"), "<admin@example.test>");
  EXPECT_EQ(mails[0].Header("Subject"), "New IP detected *** Velmora event generated");
  ASSERT_EQ(mails[0].parts.size(), 1u);
  EXPECT_EQ(mails[0].parts[0].contentType, "text/plain");
  EXPECT_EQ(WithoutCr(mails[0].parts[0].decoded),
            "<New IP detected> event occurred with following parameters: <Office>, <1.2.3.4>.\n\n*******\n"
            " Velmora from https://www.orrwick.example/\n");
  EXPECT_EQ(mails[1].Header("Subject"), "New version available *** Velmora event generated");
  ASSERT_EQ(mails[1].parts.size(), 1u);
  // With both texts empty, the body says the event occurred and lists no parameters.
  EXPECT_TRUE(mails[1].parts[0].decoded.starts_with("<New version available> event occurred.\r\n"));
}

// The event texts carry CR LF pairs, a lone dot line, a MAIL FROM command and a Bcc line. Each CR
// and each LF becomes a space inside the body. So the recipient list stays the configured one, and
// the mail has no Bcc header.
TEST_F(SmtpObjTest, TextsOfTheEventStayInTheBody) {
  ASSERT_NO_FATAL_FAILURE(Configure(*worker.Get(), Settings()));
  ASSERT_EQ(worker->DoEntryPoint("1.2.3.4\r\n.\r\nMAIL FROM:<x@evil.test>", "Office\r\nBcc: spy@evil.test", 0x100),
            com::S_OK)
      << Error(*worker.Get());
  const auto mails = sink.Messages();
  ASSERT_EQ(mails.size(), 1u) << sink.Log();
  EXPECT_THAT(mails[0].recipients, ::testing::ElementsAre("admin@example.test"));
  EXPECT_EQ(mails[0].Header("Bcc"), "");
  ASSERT_EQ(mails[0].parts.size(), 1u);
  EXPECT_THAT(mails[0].parts[0].decoded,
              ::testing::StartsWith("<New IP detected> event occurred with following parameters: "
                                    "<Office  Bcc: spy@evil.test>, <1.2.3.4  .  MAIL FROM:<x@evil.test>>.\r\n"));
}

// With trace on, the error text gives the server's refusal first and then the exchange so far,
// command by command. Neither the wrong password nor its encoded form may appear in it.
TEST_F(SmtpObjTest, ARefusedLoginFailsWithTheServersReasonAndNoPassword) {
  SmtpSettings settings = Settings("not-the-password");
  settings.trace = true;
  ASSERT_NO_FATAL_FAILURE(Configure(*worker.Get(), settings));
  EXPECT_EQ(worker->DoEntryPoint("1.2.3.4", "Office", 0x100), com::E_FAIL);
  const std::string error = Error(*worker.Get());
  EXPECT_THAT(error, ::testing::StartsWith("SmtpError : 530 ")) << error;
  EXPECT_THAT(error, ::testing::HasSubstr(" Trace: SmtpResponse: 220 ")) << error;
  EXPECT_THAT(error, ::testing::HasSubstr("SmtpCommand : EHLO ")) << error;
  EXPECT_THAT(error, ::testing::HasSubstr("SmtpCommand : AUTH LOGIN\r\n")) << error;
  EXPECT_THAT(error, ::testing::Not(::testing::HasSubstr("not-the-password"))) << error;
  EXPECT_THAT(error, ::testing::Not(::testing::HasSubstr("bm90LXRoZS1wYXNzd29yZA"))) << "nor its base64 form";
  EXPECT_EQ(Error(*worker.Get()), "") << "reading the error text clears it";
  EXPECT_TRUE(sink.Messages().empty());
}

// With both credentials empty the worker sends no AUTH. The failure therefore comes from the
// sink's own refusal later in the exchange, not from the worker.
TEST_F(SmtpObjTest, WithoutAUserNoLoginIsTried) {
  SmtpSettings settings = Settings();
  settings.user.clear();
  settings.password.clear();
  ASSERT_NO_FATAL_FAILURE(Configure(*worker.Get(), settings));
  EXPECT_EQ(worker->DoEntryPoint("1.2.3.4", "Office", 0x100), com::E_FAIL);
  // This server wants a login: it says so.
  EXPECT_THAT(Error(*worker.Get()), ::testing::StartsWith("SmtpError : 530 "));
}

// The scripted server stays silent for 20 s. With a 300 ms reply timeout the worker gives up long
// before that, and the failure is reported as a connect error naming the host and port.
TEST_F(SmtpObjTest, ASilentServerFailsWithinTheReplyTimeout) {
  testing::ScriptedLineServer silent({testing::LineStep::StopReading(20s)});
  worker = MakeWorker(300ms);
  SmtpSettings settings = Settings();
  settings.port = silent.port();
  ASSERT_NO_FATAL_FAILURE(Configure(*worker.Get(), settings));
  EXPECT_EQ(worker->DoEntryPoint("1.2.3.4", "Office", 0x100), com::E_FAIL);
  EXPECT_EQ(Error(*worker.Get()), "Velmora can not connect to the server: 127.0.0.1 port " +
                                      std::to_string(silent.port()));
  silent.Stop();
}

// An empty server name makes the send fail with an empty error text.
TEST_F(SmtpObjTest, WithoutAServerNothingIsSent) {
  SmtpSettings settings = Settings();
  settings.server.clear();
  ASSERT_NO_FATAL_FAILURE(Configure(*worker.Get(), settings));
  EXPECT_EQ(worker->DoEntryPoint("1.2.3.4", "Office", 0x100), com::E_FAIL);
  EXPECT_EQ(Error(*worker.Get()), "");
}

// With the custom port off, the sink's port is ignored, and the result of that send is not
// checked. Then two out-of-range ports are each refused by name. Last, the normal settings reach
// the sink, which shows the sink was reachable throughout, so the earlier empty count means
// nothing arrived.
TEST_F(SmtpObjTest, TheStoredPortIsUsedOnlyWhenCustomAndValid) {
  // Custom port off: the sink's port is not used.
  SmtpSettings off = Settings();
  off.customPort = false;
  ASSERT_NO_FATAL_FAILURE(Configure(*worker.Get(), off));
  worker->DoEntryPoint("1.2.3.4", "Office", 0x100);
  // A custom port out of range is neither cut to 16 bits nor replaced by 25: the send fails and
  // says which port.
  for (const int32_t port : {static_cast<int32_t>(sink.port()) + 65536, 0}) {
    SmtpSettings settings = Settings();
    settings.port = port;
    ASSERT_NO_FATAL_FAILURE(Configure(*worker.Get(), settings));
    EXPECT_EQ(worker->DoEntryPoint("1.2.3.4", "Office", 0x100), com::E_FAIL);
    EXPECT_EQ(Error(*worker.Get()), "Velmora can not connect to the server: 127.0.0.1 port " + std::to_string(port) +
                                        " is not a port from 1 to 65535");
  }
  EXPECT_TRUE(sink.Messages().empty());
  ASSERT_NO_FATAL_FAILURE(Configure(*worker.Get(), Settings()));
  EXPECT_EQ(worker->DoEntryPoint("1.2.3.4", "Office", 0x100), com::S_OK) << Error(*worker.Get());
  EXPECT_EQ(sink.Messages().size(), 1u);
}

// A record with only three texts, written without a terminating zero, replaces server, user and
// password. The sender, recipient, port and custom flag from the first configuration stay, so the
// mail still reaches the sink.
TEST_F(SmtpObjTest, AShortRecordKeepsTheStoredAddresses) {
  ASSERT_NO_FATAL_FAILURE(Configure(*worker.Get(), Settings()));
  // Server, user and password only: the sender and recipient stay; so do trace, port and custom.
  plugins::SettingsWriter three;
  for (const std::string& text : {std::string("127.0.0.1"), kUser, kPassword}) {
    three.Text(text, plugins::TextForm::WithoutZero);
  }
  ASSERT_EQ(worker->SetData(three.TakeVariant()), com::S_OK);
  // 0x102 is 258 in decimal, and the body reports it as an unknown event under that number.
  ASSERT_EQ(worker->DoEntryPoint("", "", 0x102), com::S_OK) << Error(*worker.Get());
  const auto mails = sink.Messages();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].mailFrom, "velmora@example.test");
  EXPECT_THAT(mails[0].recipients, ::testing::ElementsAre("admin@example.test"));
  EXPECT_EQ(mails[0].Header("Subject"), "Unknown event *** Velmora event generated");
  ASSERT_EQ(mails[0].parts.size(), 1u);
  EXPECT_TRUE(mails[0].parts[0].decoded.starts_with("An unknown event [Event=258] has arrived.\r\n"));
}

}  // namespace
}  // namespace velmora::notification
