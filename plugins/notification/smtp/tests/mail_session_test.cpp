// The SMTP dialogue against a scripted loopback server: what the client sends, how it reads
// replies however they arrive, and what it reports when the server refuses or stalls.

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "platform/text/base64_coder.h"
#include "plugins/notification/smtp/mail_session.h"
#include "testsupport/line_server/scripted_line_server.h"

namespace velmora::smtp {
namespace {

using namespace std::chrono_literals;
using testing::LineStep;
using testing::ScriptedLineServer;
using Steps = std::vector<LineStep>;

// Fixed credentials and their base64 forms, which are the answers the client must send on the AUTH
// LOGIN prompts. Every Dialogue case checks that none of the four strings reaches the trace.
const std::string kUser = "mailbot-user";
const std::string kPassword = "s3cret!pw";
const std::string kUser64 = text::Base64Coder::Encode(kUser);
const std::string kPassword64 = text::Base64Coder::Encode(kPassword);

// Concatenates step lists in order, so each script reads as the dialogue it plays.
Steps Join(std::initializer_list<Steps> parts) {
  Steps all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// SMTP servers speak first, so every script opens with the 220 greeting that Connect waits for.
Steps Greeting() { return {LineStep::Send("220 mx.test ESMTP ready\r\n")}; }
// The '*' in the expected line is a wildcard for the host name the client puts after EHLO.
Steps Ehlo(const std::string& reply) { return {LineStep::ExpectLine("EHLO *"), LineStep::Send(reply)}; }
// AUTH is offered only in the final line of a two-line reply, so the client must read the reply
// through to its last line. EhloPlain offers no AUTH at all.
Steps EhloWithAuth() { return Ehlo("250-mx.test\r\n250 AUTH LOGIN PLAIN\r\n"); }
Steps EhloPlain() { return Ehlo("250-mx.test\r\n250 8BITMIME\r\n"); }

// "Username:" asked as the base64 of "Username:", "Password:" as that of "PASSWORD:": the prompts
// compare without regard to case.
Steps Prompts() {
  return {LineStep::ExpectLine("AUTH LOGIN"), LineStep::Send("334 VXNlcm5hbWU6\r\n"), LineStep::ExpectLine(kUser64),
          LineStep::Send("334 UEFTU1dPUkQ6\r\n"), LineStep::ExpectLine(kPassword64)};
}
Steps AuthAccepted() { return Join({Prompts(), {LineStep::Send("235 2.7.0 Authentication successful\r\n")}}); }
Steps AuthRefused() { return Join({Prompts(), {LineStep::Send("535 5.7.8 Authentication credentials invalid\r\n")}}); }

// The client writes a blank after the colon and angle brackets around the address. The default
// reply accepts.
Steps MailFrom(const std::string& reply = "250 2.1.0 Ok\r\n") {
  return {LineStep::ExpectLine("MAIL FROM: <velmora@example.test>"), LineStep::Send(reply)};
}
Steps Rcpt(const std::string& address, const std::string& reply = "250 2.1.5 Ok\r\n") {
  return {LineStep::ExpectLine("RCPT TO: <" + address + ">"), LineStep::Send(reply)};
}
// ReadUntil takes everything up to the end-of-data line as one received item, which Runs later
// finds right after the DATA entry.
Steps Data(const std::string& reply = "250 2.0.0 Ok: queued\r\n") {
  return {LineStep::ExpectLine("DATA"), LineStep::Send("354 End data with <CR><LF>.<CR><LF>\r\n"),
          LineStep::ReadUntil("\r\n.\r\n"), LineStep::Send(reply)};
}
// After the 221, the server expects the client to close the connection.
Steps Quit() { return {LineStep::ExpectLine("QUIT"), LineStep::Send("221 2.0.0 Bye\r\n"), LineStep::ExpectClose()}; }
Steps Closes() { return {LineStep::ExpectClose()}; }
// The server neither answers nor reads for an hour, so a case using it must end it with Stop.
Steps Stall() { return {LineStep::StopReading(1h)}; }

// With N = kMaxAuthPrompts, the client answers N user-name prompts with the user name. Prompt N +
// 1 must get some other line, after which the server gives up with 501 and the session goes on to
// MAIL FROM.
Steps EndlessPrompts() {
  Steps steps = {LineStep::ExpectLine("AUTH LOGIN")};
  for (int i = 0; i < MailSession::kMaxAuthPrompts; ++i) {
    steps.push_back(LineStep::Send("334 VXNlcm5hbWU6\r\n"));
    steps.push_back(LineStep::ExpectLine(kUser64));
  }
  steps.push_back(LineStep::Send("334 VXNlcm5hbWU6\r\n"));
  steps.push_back(LineStep::ExpectLine("*"));
  steps.push_back(LineStep::Send("501 5.7.0 Auth aborted\r\n"));
  return steps;
}

// The body's second line starts with '.', so Delivered can check the dot-stuffing that keeps it
// from ending the data early.
MailMessage TestMessage() {
  MailMessage m;
  m.sender = {"Velmora", "velmora@example.test"};
  m.recipient = {"", "admin@example.test"};
  m.subject = "Test";
  m.bodies.push_back({"text/plain", "iso-8859-1", TransferEncoding::Guess, "Hello\r\n.dot line\r\n"});
  return m;
}

struct DialogueCase {
  const char* name;
  Steps script;
  bool expectConnected = true;
  // 0 on success, the code of the refusing reply, or -1 when a reply never came or the connection
  // broke, as the cases show.
  int expectedResult = 0;  // of SendMessage, when connected
  std::string expectedLastError;
  bool withCredentials = false;
  std::function<void(MailMessage&)> change;
  std::vector<std::string> dataHolds;  // texts the message data must hold
  std::vector<std::string> dataLacks;
  std::vector<std::string> traceHolds;
  bool serverStalls = false;  // the script ends in a stall, which the test ends
};

void PrintTo(const DialogueCase& c, std::ostream* os) { *os << c.name; }

class Dialogue : public ::testing::TestWithParam<DialogueCase> {};

// lastError keeps the latest refusal even when the send then succeeds. In LoginAfterSenderNeedsIt,
// AUTH LOGIN is tried without being advertised and is refused with 503; a 530 to MAIL FROM then
// triggers a second login, which is accepted, and MAIL FROM is repeated. When that second login is
// refused as well, the second 530 is the result. After a HELO fallback no login is tried. A server
// that hangs up mid-reply leaves the partial text in lastError, while a silent one leaves it
// empty.
INSTANTIATE_TEST_SUITE_P(
    Smtp, Dialogue,
    ::testing::Values(
        DialogueCase{.name = "Delivered",
                     .script = Join({Greeting(), EhloPlain(), MailFrom(), Rcpt("admin@example.test"), Data(), Quit()}),
                     .dataHolds = {"Subject: Test\r\n", "\r\n\r\nHello\r\n..dot line\r\n"}},
        DialogueCase{.name = "RepliesWithoutText",
                     .script = {LineStep::Send("220\r\n"), LineStep::ExpectLine("EHLO *"), LineStep::Send("250\r\n"),
                                LineStep::ExpectLine("MAIL FROM: <velmora@example.test>"), LineStep::Send("250\r\n"),
                                LineStep::ExpectLine("RCPT TO: <admin@example.test>"), LineStep::Send("250\r\n"),
                                LineStep::ExpectLine("DATA"), LineStep::Send("354\r\n"),
                                LineStep::ReadUntil("\r\n.\r\n"), LineStep::Send("250\r\n"),
                                LineStep::ExpectLine("QUIT"), LineStep::Send("221\r\n"), LineStep::ExpectClose()}},
        DialogueCase{.name = "GreetingRefused",
                     .script = Join({{LineStep::Send("554 5.3.2 No service here\r\n")}, Closes()}),
                     .expectConnected = false,
                     .expectedLastError = "SmtpError : 554 5.3.2 No service here\n"},
        DialogueCase{.name = "GreetingNotSmtp",
                     .script = Join({{LineStep::Send("HTTP/1.1 400 Bad Request\r\n")}, Closes()}),
                     .expectConnected = false,
                     .expectedLastError = "SmtpError : HTTP/1.1 400 Bad Request\n"},
        DialogueCase{.name = "EhloRefusedFallsBackToHeloWithoutLogin",
                     .script = Join({Greeting(), Ehlo("500 5.5.1 Command unrecognized\r\n"),
                                     {LineStep::ExpectLine("HELO *"), LineStep::Send("250 mx.test\r\n")}, MailFrom(),
                                     Rcpt("admin@example.test"), Data(), Quit()}),
                     .withCredentials = true},
        DialogueCase{.name = "HeloRefused",
                     .script = Join({Greeting(), Ehlo("502 5.5.2 Not implemented\r\n"),
                                     {LineStep::ExpectLine("HELO *"), LineStep::Send("501 5.5.4 Bad name\r\n")},
                                     Closes()}),
                     .expectConnected = false,
                     .expectedLastError = "SmtpError : 501 5.5.4 Bad name\n"},
        DialogueCase{.name = "AuthLoginAnswersPrompts",
                     .script = Join({Greeting(), EhloWithAuth(), AuthAccepted(), MailFrom(), Rcpt("admin@example.test"),
                                     Data(), Quit()}),
                     .withCredentials = true},
        DialogueCase{.name = "AuthLoginRefusedThenSenderNeedsLogin",
                     .script = Join({Greeting(), EhloWithAuth(), AuthRefused(),
                                     MailFrom("530 5.7.0 Authentication required\r\n"), AuthRefused(),
                                     MailFrom("530 5.7.0 Authentication required\r\n"), Quit()}),
                     .expectedResult = 530,
                     .expectedLastError = "SmtpError : 530 5.7.0 Authentication required\n",
                     .withCredentials = true},
        DialogueCase{.name = "LoginAfterSenderNeedsIt",
                     .script = Join({Greeting(), Ehlo("250 mx.test\r\n"),
                                     {LineStep::ExpectLine("AUTH LOGIN"), LineStep::Send("503 5.5.1 Not now\r\n")},
                                     MailFrom("530 5.7.0 Authentication required\r\n"), AuthAccepted(), MailFrom(),
                                     Rcpt("admin@example.test"), Data(), Quit()}),
                     .expectedLastError = "SmtpCommand : 503 5.5.1 Not now\n",
                     .withCredentials = true},
        DialogueCase{.name = "AuthLoginNotOffered",
                     .script = Join({Greeting(), EhloPlain(),
                                     {LineStep::ExpectLine("AUTH LOGIN"),
                                      LineStep::Send("504 5.5.4 Unrecognized authentication type\r\n")},
                                     MailFrom(), Rcpt("admin@example.test"), Data(), Quit()}),
                     .expectedLastError = "SmtpCommand : 504 5.5.4 Unrecognized authentication type\n",
                     .withCredentials = true},
        DialogueCase{.name = "UnknownPromptCancelsTheExchange",
                     .script = Join({Greeting(), EhloWithAuth(),
                                     {LineStep::ExpectLine("AUTH LOGIN"), LineStep::Send("334 VXNlciBOYW1lAA==\r\n"),
                                      LineStep::ExpectLine("*"), LineStep::Send("501 5.7.0 Auth aborted\r\n")},
                                     MailFrom(), Rcpt("admin@example.test"), Data(), Quit()}),
                     .expectedLastError = "SmtpError : 501 5.7.0 Auth aborted\n",
                     .withCredentials = true},
        DialogueCase{.name = "EndlessPromptsAreCancelled",
                     .script = Join({Greeting(), EhloWithAuth(), EndlessPrompts(), MailFrom(),
                                     Rcpt("admin@example.test"), Data(), Quit()}),
                     .expectedLastError = "SmtpError : 501 5.7.0 Auth aborted\n",
                     .withCredentials = true},
        DialogueCase{.name = "MailFromRefused",
                     .script = Join({Greeting(), EhloPlain(), MailFrom("553 5.7.1 Sender address rejected\r\n"), Quit()}),
                     .expectedResult = 553,
                     .expectedLastError = "SmtpError : 553 5.7.1 Sender address rejected\n"},
        DialogueCase{.name = "CcOnlyRecipients",
                     .script = Join({Greeting(), EhloPlain(), MailFrom(), Rcpt("ops1@example.test"),
                                     Rcpt("ops2@example.test"), Data(), Quit()}),
                     .change = [](MailMessage& m) {
                       // With no recipient address, the To line is made from the CC entries, and
                       // each of them gets its own RCPT TO.
                       m.recipient = {};
                       m.cc = {{"", "ops1@example.test"}, {"Ops Two", "ops2@example.test"}};
                     },
                     .dataHolds = {"\r\nTo: <ops1@example.test>,\r\n\t\"Ops Two\" <ops2@example.test>\r\n"}},
        DialogueCase{.name = "RecipientsInOrderBccNotInHeaders",
                     .script = Join({Greeting(), EhloPlain(), MailFrom(), Rcpt("admin@example.test"),
                                     Rcpt("cc@example.test"), Rcpt("hidden@example.test"), Data(), Quit()}),
                     .change = [](MailMessage& m) {
                       // A CC entry without an address appears in To as its quoted name only and
                       // gets no RCPT TO. The BCC entry gets RCPT TO after the CC ones but stays
                       // out of the data.
                       m.cc = {{"", "cc@example.test"}, {"No address", ""}};
                       m.bcc = {{"Hidden", "hidden@example.test"}};
                     },
                     .dataHolds = {"\r\nTo: <admin@example.test>,\r\n\t<cc@example.test>,\r\n\t\"No address\" \r\n"},
                     .dataLacks = {"hidden@example.test", "Hidden"}},
        DialogueCase{.name = "OneRecipientRefused",
                     .script = Join({Greeting(), EhloPlain(), MailFrom(),
                                     Rcpt("admin@example.test", "550 5.1.1 Recipient unknown\r\n"),
                                     Rcpt("cc@example.test"), Data(), Quit()}),
                     .expectedLastError = "SmtpCommand : 550 5.1.1 Recipient unknown\n",
                     .change = [](MailMessage& m) { m.cc = {{"", "cc@example.test"}}; }},
        DialogueCase{.name = "NoRecipientAccepted",
                     .script = Join({Greeting(), EhloPlain(), MailFrom(),
                                     Rcpt("admin@example.test", "550 5.1.1 Recipient unknown\r\n"),
                                     Rcpt("cc@example.test", "553 5.7.1 Relay denied\r\n"), Quit()}),
                     .expectedResult = 553,
                     .expectedLastError = "SmtpError : 553 5.7.1 Relay denied\n",
                     .change = [](MailMessage& m) { m.cc = {{"", "cc@example.test"}}; }},
        DialogueCase{.name = "DataRefused",
                     .script = Join({Greeting(), EhloPlain(), MailFrom(), Rcpt("admin@example.test"),
                                     {LineStep::ExpectLine("DATA"), LineStep::Send("554 5.5.1 No valid recipients\r\n")},
                                     Quit()}),
                     .expectedResult = 554,
                     .expectedLastError = "SmtpError : 554 5.5.1 No valid recipients\n"},
        DialogueCase{.name = "MessageRefused",
                     .script = Join({Greeting(), EhloPlain(), MailFrom(), Rcpt("admin@example.test"),
                                     Data("552 5.3.4 Message too big\r\n"), Quit()}),
                     .expectedResult = 552,
                     .expectedLastError = "SmtpError : 552 5.3.4 Message too big\n"},
        DialogueCase{.name = "MultiLineEhloSplitAcrossDelayedWrites",
                     .script = Join({Greeting(),
                                     {LineStep::ExpectLine("EHLO *"), LineStep::Send("250-mx.test Hello\r\n250-SIZE 1000"),
                                      LineStep::Pause(150ms), LineStep::Send("0000\r\n250-AUTH LOGIN\r\n25"),
                                      LineStep::Pause(150ms), LineStep::Send("0 HELP\r\n")},
                                     AuthAccepted(), MailFrom(), Rcpt("admin@example.test"), Data(), Quit()}),
                     .withCredentials = true,
                     .traceHolds = {"SmtpResponse: 250-mx.test Hello\r\n250-SIZE 10000000\r\n250-AUTH LOGIN\r\n250 HELP\n"}},
        DialogueCase{.name = "UnaskedLinesAreDropped",
                     .script = Join({Greeting(), EhloPlain(), MailFrom("250 2.1.0 Ok\r\n550 stale\r\n"),
                                     Rcpt("admin@example.test"), Data(), Quit()})},
        DialogueCase{.name = "ServerNeverGreets",
                     .script = Stall(),
                     .expectConnected = false,
                     .expectedLastError = "SmtpError : \n",
                     .serverStalls = true},
        DialogueCase{.name = "ServerSilentAfterMessageNoQuit",
                     .script = Join({Greeting(), EhloPlain(), MailFrom(), Rcpt("admin@example.test"),
                                     {LineStep::ExpectLine("DATA"), LineStep::Send("354 Go ahead\r\n"),
                                      LineStep::ReadUntil("\r\n.\r\n")},
                                     Closes()}),
                     .expectedResult = -1,
                     .expectedLastError = "SmtpError : \n"},
        DialogueCase{.name = "ServerHangsUpMidReply",
                     .script = Join({Greeting(), EhloPlain(),
                                     {LineStep::ExpectLine("MAIL FROM: <velmora@example.test>"),
                                      LineStep::Send("250-first line but")}}),
                     .expectedResult = -1,
                     .expectedLastError = "SmtpError : 250-first line but\n"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Runs the script on a loopback server and connects with trace on, sending the case's message when
// connected. It then checks the result, lastError, that the session closed, the server's problems,
// and the texts expected in the data and the trace.
TEST_P(Dialogue, Runs) {
  const DialogueCase& c = GetParam();
  ScriptedLineServer server(c.script);
  ASSERT_NE(server.port(), 0);
  MailMessage message = TestMessage();
  if (c.change) c.change(message);

  MailSession session;
  session.SetPort(server.port());
  // Cases that end in silence or a lost reply use a short time-out so the test finishes quickly;
  // the rest get 5s of margin.
  session.SetReplyTimeout(c.serverStalls || c.expectedResult == -1 ? 300ms : 5s);
  session.SetTrace(true);
  if (c.withCredentials) session.SetCredentials(kUser, kPassword);
  const bool connected = session.Connect("127.0.0.1");
  EXPECT_EQ(connected, c.expectConnected);
  if (connected) {
    EXPECT_EQ(session.SendMessage(message), c.expectedResult);
  }
  // Checked whether or not Connect succeeded, because greeting failures are reported here too.
  EXPECT_EQ(session.lastError(), c.expectedLastError);
  session.Close();
  EXPECT_FALSE(session.connected());

  // A stalled script never finishes on its own, so the server is stopped. Any other script must
  // run to its end, including the expected close.
  if (c.serverStalls) {
    server.Stop();
  } else {
    EXPECT_TRUE(server.WaitDone(10s));
  }
  EXPECT_THAT(server.Problems(), ::testing::IsEmpty());

  const auto received = server.Received();
  const auto dataCommand = std::find(received.begin(), received.end(), "DATA");
  // The message data is the item received right after the DATA command, collected by ReadUntil; it
  // stays empty when DATA never went out.
  const std::string data = dataCommand != received.end() && dataCommand + 1 != received.end() ? *(dataCommand + 1) : "";
  for (const auto& text : c.dataHolds) EXPECT_NE(data.find(text), std::string::npos) << text;
  for (const auto& text : c.dataLacks) EXPECT_EQ(data.find(text), std::string::npos) << text;
  for (const auto& text : c.traceHolds) EXPECT_NE(session.traceLog().find(text), std::string::npos) << text;
  // The AUTH LOGIN answers never reach the trace, readable or in base64.
  for (const auto& secret : {kUser, kPassword, kUser64, kPassword64}) {
    EXPECT_EQ(session.traceLog().find(secret), std::string::npos) << secret;
  }
}

// The buffer is zeroed and one byte is held back, because gethostname need not terminate a
// truncated name. The EHLO argument is the name cut to kMaxHelloNameLength.
std::string HostName() {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return std::string(name).substr(0, MailSession::kMaxHelloNameLength);
}

// Each command is logged with its CRLF, and each reply with its last line end turned into '\n'.
// The two AUTH LOGIN answers show as ********. With the only recipient refused (550), the session
// skips DATA, quits and returns 550.
TEST(MailSession, TraceShowsTheDialogueWithCredentialsHidden) {
  ScriptedLineServer server(Join({Greeting(), EhloWithAuth(), AuthAccepted(), MailFrom(),
                                  Rcpt("admin@example.test", "550 no\r\n"), Quit()}));
  MailSession session;
  session.SetPort(server.port());
  session.SetTrace(true);
  session.SetCredentials(kUser, kPassword);
  ASSERT_TRUE(session.Connect("127.0.0.1"));
  EXPECT_EQ(session.SendMessage(*std::make_unique<MailMessage>(TestMessage())), 550);
  session.Close();
  EXPECT_EQ(session.traceLog(),
            "SmtpResponse: 220 mx.test ESMTP ready\n"
            "SmtpCommand : EHLO " + HostName() + "\r\n"
            "SmtpResponse: 250-mx.test\r\n250 AUTH LOGIN PLAIN\n"
            "SmtpCommand : AUTH LOGIN\r\n"
            "SmtpResponse: 334 VXNlcm5hbWU6\n"
            "SmtpCommand : ********\r\n"
            "SmtpResponse: 334 UEFTU1dPUkQ6\n"
            "SmtpCommand : ********\r\n"
            "SmtpResponse: 235 2.7.0 Authentication successful\n"
            "SmtpCommand : MAIL FROM: <velmora@example.test>\r\n"
            "SmtpResponse: 250 2.1.0 Ok\n"
            "SmtpCommand : RCPT TO: <admin@example.test>\r\n"
            "SmtpResponse: 550 no\n"
            "SmtpCommand : QUIT\r\n"
            "SmtpResponse: 221 2.0.0 Bye\n");
  EXPECT_TRUE(server.WaitDone(10s));
  EXPECT_THAT(server.Problems(), ::testing::IsEmpty());
}

// Trace is off by default, so nothing is logged.
TEST(MailSession, TraceIsEmptyWhenOff) {
  ScriptedLineServer server(Join({Greeting(), EhloPlain(), Quit()}));
  MailSession session;
  session.SetPort(server.port());
  ASSERT_TRUE(session.Connect("127.0.0.1"));
  session.Close();
  EXPECT_EQ(session.traceLog(), "");
  EXPECT_TRUE(server.WaitDone(10s));
  EXPECT_THAT(server.Problems(), ::testing::IsEmpty());
}

// Without EHLO the client greets with HELO and stays not extended. It sends no AUTH LOGIN even
// with credentials: the script goes straight to QUIT.
TEST(MailSession, WithoutEhloGreetsWithHelo) {
  ScriptedLineServer server(
      Join({Greeting(), {LineStep::ExpectLine("HELO *"), LineStep::Send("250 mx.test\r\n")}, Quit()}));
  MailSession session;
  session.SetPort(server.port());
  session.SetUseEhlo(false);
  session.SetCredentials(kUser, kPassword);
  ASSERT_TRUE(session.Connect("127.0.0.1"));
  EXPECT_TRUE(session.connected());
  EXPECT_FALSE(session.extended());
  session.Close();
  EXPECT_TRUE(server.WaitDone(10s));
  EXPECT_THAT(server.Problems(), ::testing::IsEmpty());
}

// Messages that cannot be sent as they stand: nothing reaches the server but the greeting
// dialogue and QUIT.
struct InvalidCase {
  const char* name;
  std::function<void(MailMessage&)> change;
  // Empty when the session refuses without setting a reason: no sender, no recipient, or
  // recipients only in BCC or without addresses.
  std::string expectedLastError;
};

void PrintTo(const InvalidCase& c, std::ostream* os) { *os << c.name; }

class InvalidMessage : public ::testing::TestWithParam<InvalidCase> {};

// BCC alone, or CC entries without addresses, count as no recipient. Line breaks and over-long
// addresses are reported with the message's refusal reasons.
INSTANTIATE_TEST_SUITE_P(
    Refused, InvalidMessage,
    ::testing::Values(
        InvalidCase{"NoSender", [](MailMessage& m) { m.sender.address.clear(); }, ""},
        InvalidCase{"NoRecipient", [](MailMessage& m) { m.recipient.address.clear(); }, ""},
        InvalidCase{"OnlyBcc", [](MailMessage& m) { m.recipient = {}; m.bcc = {{"", "b@example.test"}}; }, ""},
        InvalidCase{"CcWithoutAddresses", [](MailMessage& m) { m.recipient = {}; m.cc = {{"Name", ""}}; }, ""},
        InvalidCase{"SubjectWithLineBreak", [](MailMessage& m) { m.subject = "Hi\r\nBcc: evil@example.test"; },
                    "SmtpError : the subject holds a line break\n"},
        InvalidCase{"RecipientWithCommand",
                    [](MailMessage& m) { m.recipient.address = "a@example.test>\r\nRCPT TO: <evil@example.test"; },
                    "SmtpError : the recipient address holds a line break\n"},
        InvalidCase{"SenderTooLong", [](MailMessage& m) { m.sender.address = std::string(251, 's'); },
                    "SmtpError : the sender address is too long\n"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// The server script holds only EHLO and QUIT, so any MAIL FROM would be a problem; SendMessage
// returns -1 without sending the message.
TEST_P(InvalidMessage, IsNotSent) {
  ScriptedLineServer server(Join({Greeting(), EhloPlain(), Quit()}));
  MailSession session;
  session.SetPort(server.port());
  ASSERT_TRUE(session.Connect("127.0.0.1"));
  MailMessage message = TestMessage();
  GetParam().change(message);
  EXPECT_EQ(session.SendMessage(message), -1);
  EXPECT_EQ(session.lastError(), GetParam().expectedLastError);
  session.Close();
  EXPECT_TRUE(server.WaitDone(10s));
  EXPECT_THAT(server.Problems(), ::testing::IsEmpty());
}

// Stops the message after its first piece.
class StoppingSession : public MailSession {
 public:
  std::vector<size_t> progress;

 protected:
  // Returning false stops the send after its first piece; the 5000-byte body makes the command
  // larger than one piece.
  bool OnProgress(std::string_view, size_t sent, size_t total) override {
    progress.push_back(sent);
    EXPECT_GT(total, SmtpTransport::kPieceSize);
    return false;
  }
};

// A stopped data phase ends the connection: connected() is false, no QUIT follows, and the server
// reads until the close. The last received item being exactly kPieceSize bytes shows that only one
// piece went out.
TEST(MailSession, ProgressHookCanStopALongCommand) {
  ScriptedLineServer server(Join({Greeting(), EhloPlain(), MailFrom(), Rcpt("admin@example.test"),
                                  {LineStep::ExpectLine("DATA"), LineStep::Send("354 Go ahead\r\n"),
                                   LineStep::ReadToClose()}}));
  StoppingSession session;
  session.SetPort(server.port());
  ASSERT_TRUE(session.Connect("127.0.0.1"));
  MailMessage message = TestMessage();
  message.bodies.front().text.assign(5000, 'x');
  EXPECT_EQ(session.SendMessage(message), -1);
  EXPECT_EQ(session.progress, std::vector<size_t>{SmtpTransport::kPieceSize});
  EXPECT_FALSE(session.connected());
  session.Close();
  EXPECT_TRUE(server.WaitDone(10s));
  EXPECT_THAT(server.Problems(), ::testing::IsEmpty());
  // Only the first piece went out, and no QUIT followed it.
  ASSERT_FALSE(server.Received().empty());
  EXPECT_EQ(server.Received().back().size(), SmtpTransport::kPieceSize);
}

// Lingers after the reply to MAIL FROM, so that a line the server sends unasked arrives before the
// next command goes out.
class LingeringSession : public MailSession {
 protected:
  // Calls the base first so that the trace stays as usual. The 200ms sleep after the MAIL FROM
  // reply lets the server's unasked 550, sent 20ms after that reply, arrive before RCPT TO goes
  // out.
  void OnTrace(std::optional<std::string_view> command, int code, const std::string& reply) override {
    MailSession::OnTrace(command, code, reply);
    if (command && command->starts_with("MAIL FROM")) std::this_thread::sleep_for(200ms);
  }
};

TEST(MailSession, LinesSentUnaskedAreDroppedBeforeTheNextCommand) {
  ScriptedLineServer server(Join({Greeting(), EhloPlain(), MailFrom(),
                                  {LineStep::Pause(20ms), LineStep::Send("550 5.0.0 stale\r\n")},
                                  Rcpt("admin@example.test"), Data(), Quit()}));
  LingeringSession session;
  session.SetPort(server.port());
  ASSERT_TRUE(session.Connect("127.0.0.1"));
  MailMessage message = TestMessage();
  // A result of 0 shows that the stale 550 was dropped rather than read as the reply to RCPT TO.
  EXPECT_EQ(session.SendMessage(message), 0) << session.lastError();
  session.Close();
  EXPECT_TRUE(server.WaitDone(10s));
  EXPECT_THAT(server.Problems(), ::testing::IsEmpty());
}

// Records how far a long command got.
class ProgressRecorder : public MailSession {
 public:
  size_t sent = 0;
  size_t total = 0;

 protected:
  // Keeps the latest counts and never stops the send, so only the transport's own deadline can end
  // it.
  bool OnProgress(std::string_view, size_t bytesSent, size_t commandSize) override {
    sent = bytesSent;
    total = commandSize;
    return true;
  }
};

TEST(MailSession, ServerThatStopsReadingCannotHoldTheSend) {
  // A small receive window and a message far larger than what the socket buffers hold.
  ScriptedLineServer server(Join({Greeting(), EhloPlain(), MailFrom(), Rcpt("admin@example.test"),
                                  {LineStep::ExpectLine("DATA"), LineStep::Send("354 Go ahead\r\n")}, Stall()}),
                            {.receiveBuffer = 4096});
  ProgressRecorder session;
  session.SetPort(server.port());
  session.SetReplyTimeout(300ms);
  ASSERT_TRUE(session.Connect("127.0.0.1"));
  MailMessage message = TestMessage();
  // 8u << 20 is 8,388,608 bytes, far more than the 4096-byte receive window and the socket buffers
  // can hold, so the send has to wait on a server that no longer reads.
  message.bodies.front().text.assign(8u << 20, 'x');
  EXPECT_EQ(session.SendMessage(message), -1);
  // The failed send reports an empty reply text, as for any stalled server.
  EXPECT_EQ(session.lastError(), "SmtpError : \n");
  EXPECT_GT(session.sent, 0u);
  EXPECT_LT(session.sent, session.total) << "the send itself must have given up";
  EXPECT_FALSE(session.connected());
  session.Close();
  server.Stop();
  EXPECT_THAT(server.Problems(), ::testing::IsEmpty());
}

// The server accepts two connections and expects the same script on each. Four received lines
// (EHLO and QUIT twice) show that the second Connect first quit the earlier connection.
TEST(MailSession, ConnectingAgainQuitsTheEarlierConnection) {
  ScriptedLineServer server(Join({Greeting(), EhloPlain(), Quit()}), {.connections = 2});
  MailSession session;
  session.SetPort(server.port());
  ASSERT_TRUE(session.Connect("127.0.0.1"));
  ASSERT_TRUE(session.Connect("127.0.0.1"));
  session.Close();
  EXPECT_TRUE(server.WaitDone(10s));
  EXPECT_THAT(server.Problems(), ::testing::IsEmpty());
  EXPECT_EQ(server.Received().size(), 4u);  // EHLO, QUIT twice
}

TEST(MailSession, ConnectFailsWithoutAServer) {
  // A port that nothing listens on: bound, then released.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  // Port 0 in the zeroed address lets bind pick a free port, which getsockname reads back; once
  // the socket is closed, nothing listens there.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ::close(probe);

  MailSession session;
  session.SetPort(ntohs(address.sin_port));
  // A refused connection, an empty server name and a name one byte over kMaxServerLength all fail.
  EXPECT_FALSE(session.Connect("127.0.0.1"));
  EXPECT_FALSE(session.Connect(""));
  EXPECT_FALSE(session.Connect(std::string(MailSession::kMaxServerLength + 1, 'a')));
  EXPECT_FALSE(session.connected());
  MailMessage message = TestMessage();
  // Without a connection, SendMessage returns -1.
  EXPECT_EQ(session.SendMessage(message), -1);
}

// 25 is the SMTP service port; the instance and the static default both report it.
TEST(MailSession, DefaultPortIsTheSmtpService) {
  MailSession session;
  EXPECT_EQ(session.port(), 25);
  EXPECT_EQ(MailSession::DefaultPort(), 25);
}

}  // namespace
}  // namespace velmora::smtp
