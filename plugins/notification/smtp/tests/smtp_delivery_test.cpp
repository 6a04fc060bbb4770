// Delivery to a real SMTP server on a loopback port, which stores the message; the stored message
// is parsed back by the server's own mail parser and compared with what was sent.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "plugins/notification/smtp/mail_session.h"
#include "testsupport/smtp_sink/smtp_sink.h"

namespace velmora::smtp {
namespace {

using testing::SmtpSink;

// The refusal test passes a different password to Configure, so that only its login fails.
const std::string kUser = "mailbot";
const std::string kPassword = "pa55:word";

// Drops every carriage return, so texts that differ only in CRLF versus LF line endings compare
// equal.
std::string WithoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

// Has an empty line, a line starting with a dot (which SMTP transmission must escape and the
// receiver restore) and no final line break; with Guess it is expected to go out as
// quoted-printable.
const std::string kEventText =
    "<New IP detected> event occurred with following parameters: <Office>, <1.2.3.4>.\r\n"
    "\r\n"
    ".leading dot\r\n"
    "*******\r\n"
    " Velmora from https://www.orrwick.example/";
// The literal is split after the hex escape so the following e is not read as a further hex digit.
const std::string kLatinText = "Adresse chang\xE9" "e pour le compte Office: 1.2.3.4\r\n";
// The length argument keeps all 12 bytes, including the leading NUL that would otherwise end the
// string at once.
const std::string kBinary("\x00\x01 binary \xFF\xFE", 12);

MailMessage EventMessage() {
  MailMessage m;
  m.sender = {"Velmora Service", "velmora@example.test"};
  m.recipient = {"Admin", "admin@example.test"};
  m.cc = {{"", "ops@example.test"}};
  m.bcc = {{"Audit", "audit@example.test"}};
  m.subject = "New IP detected *** Velmora event generated";
  m.bodies = {{"text/plain", "iso-8859-1", TransferEncoding::Guess, kEventText},
              {"text/plain", "iso-8859-1", TransferEncoding::Guess, kLatinText},
              {"application/octet-stream", "", TransferEncoding::Base64, kBinary}};
  return m;
}

// The trace is switched on because the refusal test reads traceLog().
void Configure(MailSession& session, const SmtpSink& sink, const std::string& password) {
  session.SetPort(sink.port());
  session.SetReplyTimeout(std::chrono::seconds(10));
  session.SetTrace(true);
  session.SetCredentials(kUser, password);
}

TEST(SmtpDelivery, RealServerStoresTheMessageAsSent) {
  SmtpSink sink(kUser, kPassword);
  // Port 0 means the sink did not start, and its log tells why.
  ASSERT_NE(sink.port(), 0) << sink.Log();
  MailSession session;
  Configure(session, sink, kPassword);
  ASSERT_TRUE(session.Connect("127.0.0.1")) << session.lastError();
  EXPECT_TRUE(session.extended());
  MailMessage message = EventMessage();
  // A message can be sent twice; the second build replaces the headers it sets.
  ASSERT_EQ(session.SendMessage(message), 0) << session.lastError() << sink.Log();
  ASSERT_EQ(session.SendMessage(message), 0) << session.lastError() << sink.Log();
  session.Close();

  const auto messages = sink.Messages();
  ASSERT_EQ(messages.size(), 2u) << sink.Log();
  for (const auto& mail : messages) {
    EXPECT_EQ(mail.authUser, kUser);
    EXPECT_EQ(mail.mailFrom, "velmora@example.test");
    // The envelope holds the To, CC and BCC addresses in that order.
    EXPECT_THAT(mail.recipients,
                ::testing::ElementsAre("admin@example.test", "ops@example.test", "audit@example.test"));

    EXPECT_EQ(mail.Header("From"), "\"Velmora Service\" <velmora@example.test>");
    // The CC address has no display name and appears unquoted after a comma and tab.
    EXPECT_EQ(mail.Header("To"), "\"Admin\" <admin@example.test>,\t<ops@example.test>");
    EXPECT_EQ(mail.Header("Subject"), "New IP detected *** Velmora event generated");
    EXPECT_EQ(mail.Header("MIME-Version"), "1.0");
    EXPECT_EQ(mail.Header("X-Priority"), "3 (Normal)");
    EXPECT_EQ(mail.Header("X-Mailer"), "SMTP Mailer by Orrwick Software Ltd (support@orrwick.example)");
    // Expects English weekday and month names, a one or two digit day, a year beginning 20 and a
    // signed four digit zone offset.
    EXPECT_TRUE(std::regex_match(mail.Header("Date"),
                                 std::regex("(Mon|Tue|Wed|Thu|Fri|Sat|Sun), [1-3]?[0-9] "
                                            "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) 20[0-9]{2} "
                                            "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [+-][01][0-9][0-5][0-9]")))
        << mail.Header("Date");
    EXPECT_TRUE(mail.Header("Content-Type").starts_with("multipart/alternative;\tboundary=\"CSmtpMsgPart123X456_000_"));
    // Ten headers in all, eight checked above by value.
    EXPECT_EQ(mail.headers.size(), 10u);  // each header once, also after the second build
    EXPECT_EQ(mail.raw.find("audit"), std::string::npos) << "BCC addresses stay out of the message";

    ASSERT_EQ(mail.parts.size(), 3u) << mail.raw;
    EXPECT_EQ(mail.parts[0].contentType, "text/plain");
    EXPECT_EQ(mail.parts[0].charset, "iso-8859-1");
    EXPECT_EQ(mail.parts[0].transferEncoding, "quoted-printable");
    // Decoding must restore the dot line, the empty line and the missing final break.
    EXPECT_EQ(WithoutCr(mail.parts[0].decoded), WithoutCr(kEventText));
    EXPECT_EQ(mail.parts[1].transferEncoding, "8bit");
    EXPECT_EQ(WithoutCr(mail.parts[1].decoded), WithoutCr(kLatinText));
    EXPECT_EQ(mail.parts[2].contentType, "application/octet-stream");
    EXPECT_EQ(mail.parts[2].transferEncoding, "base64");
    // Compared without WithoutCr, so every byte, including the NUL, must survive the base64 round
    // trip.
    EXPECT_EQ(mail.parts[2].decoded, kBinary);
  }
}

TEST(SmtpDelivery, RealServerRefusesAWrongPassword) {
  SmtpSink sink(kUser, kPassword);
  ASSERT_NE(sink.port(), 0) << sink.Log();
  MailSession session;
  Configure(session, sink, "wrong");
  // The login's outcome does not decide the connection; the server's answer to MAIL FROM does.
  ASSERT_TRUE(session.Connect("127.0.0.1")) << session.lastError();
  MailMessage message = EventMessage();
  // SendMessage returns the code of the refusing reply, which lastError then carries after its
  // prefix.
  EXPECT_EQ(session.SendMessage(message), 530);
  EXPECT_THAT(session.lastError(), ::testing::StartsWith("SmtpError : 530 "));
  // 535 is the reply to the failed login itself, seen only in the trace.
  EXPECT_THAT(session.traceLog(), ::testing::HasSubstr("SmtpResponse: 535 "));
  EXPECT_THAT(session.traceLog(), ::testing::Not(::testing::HasSubstr("d3Jvbmc")));  // base64 of the password
  session.Close();
  // A refused sender leaves nothing stored on the sink.
  EXPECT_TRUE(sink.Messages().empty());
}

}  // namespace
}  // namespace velmora::smtp
