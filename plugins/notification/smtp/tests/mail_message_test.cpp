/*
 * Tests MailMessage header building and MIME text assembly, together with FormatMailDate and
 * LocalTimeNow. Messages get a fixed clock through SetClock so that Date headers are reproducible.
 * Golden-text tests compare the whole BuildMimeText output; the multipart one first captures its
 * random boundary with a regex. Other tests cover the header list (set, add and remove by
 * case-insensitive name), how To and From are written, when a charset is attached, and the
 * WhyRefused checks that make BuildMimeText fail and clear its output.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <regex>

#include "plugins/notification/smtp/mail_message.h"

namespace velmora::smtp {
namespace {

// A local time `offset` seconds east of UTC; weekday 0 is Sunday.
std::tm Time(int year, int month, int day, int weekday, int hour, int minute, int second, long offset) {
  // Zero-initialising leaves tm_yday and tm_isdst at 0. The weekday is taken as given and never
  // derived, so each call must pass the one that matches the date. tm_gmtoff is the glibc/BSD
  // field that carries the zone offset.
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_wday = weekday;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_gmtoff = offset;
  return t;
}

// Tuesday, 5 March 2024, 09:07:05.
std::tm LocalTime(long offset) { return Time(2024, 3, 5, 2, 9, 7, 5, offset); }

struct DateCase {
  const char* name;
  std::tm local;
  std::string expected;
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }

class MailDate : public ::testing::TestWithParam<DateCase> {};

// Offsets in seconds map to a signed hhmm: 5*3600+1800 = 19800 gives +0530, -(3*3600+1800) =
// -12600 gives -0330, and 12*3600+2700 = 45900 gives +1245. Zero prints as +0000. The day has no
// leading zero, while the time fields are zero-padded.
INSTANTIATE_TEST_SUITE_P(
    Zones, MailDate,
    ::testing::Values(DateCase{"PlusFiveThirty", LocalTime(5 * 3600 + 1800), "Tue, 5 Mar 2024 09:07:05 +0530"},
                      DateCase{"MinusThreeThirty", LocalTime(-(3 * 3600 + 1800)), "Tue, 5 Mar 2024 09:07:05 -0330"},
                      DateCase{"UtcIsPlus", LocalTime(0), "Tue, 5 Mar 2024 09:07:05 +0000"},
                      DateCase{"PlusTwelveFortyFive", LocalTime(12 * 3600 + 2700), "Tue, 5 Mar 2024 09:07:05 +1245"},
                      DateCase{"MinusTen", LocalTime(-10 * 3600), "Tue, 5 Mar 2024 09:07:05 -1000"},
                      DateCase{"TwoDigitDayAndLateHour", Time(2024, 12, 28, 6, 23, 59, 59, 0), "Sat, 28 Dec 2024 23:59:59 +0000"}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_P(MailDate, Formats) { EXPECT_EQ(FormatMailDate(GetParam().local), GetParam().expected); }

// Sets TZ for the test and restores it afterwards.
class ScopedTimeZone {
 public:
  // Keeps the earlier TZ only when one was set, so the optional tells unset apart from set. tzset
  // makes the C library read TZ again before the next local-time conversion.
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  // Puts back exactly what was there before: a TZ that was unset is unset again rather than given
  // some value.
  ~ScopedTimeZone() {
    if (previous_) {
      ::setenv("TZ", previous_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> previous_;
};

// POSIX TZ strings give the offset west of UTC, so IST-5:30 is 5h30 east (tm_gmtoff 19800, +0530)
// and NST+3:30 is 3h30 west (-0330). LocalTimeNow must therefore take its offset from the current
// TZ.
TEST(MailDate, LocalTimeCarriesTheZoneOffset) {
  {
    ScopedTimeZone zone("IST-5:30");
    const std::tm now = LocalTimeNow();
    EXPECT_EQ(now.tm_gmtoff, 19800);
    EXPECT_TRUE(FormatMailDate(now).ends_with(" +0530")) << FormatMailDate(now);
  }
  {
    ScopedTimeZone zone("NST+3:30");
    EXPECT_TRUE(FormatMailDate(LocalTimeNow()).ends_with(" -0330"));
  }
}

// The fixed clock makes the Date header reproducible. The BCC entry lets the golden texts show
// that it never reaches the headers. The Guess body is short printable text, which comes out as
// 7bit.
MailMessage EventMessage() {
  MailMessage m;
  m.SetClock([] { return LocalTime(5 * 3600 + 1800); });
  m.sender = {"Velmora Service", "velmora@example.test"};
  m.recipient = {"Admin", "admin@example.test"};
  m.cc = {{"", "ops@example.test"}};
  m.bcc = {{"Audit", "audit@example.test"}};
  m.subject = "New IP detected *** Velmora event generated";
  m.bodies.push_back({"text/plain", "iso-8859-1", TransferEncoding::Guess, "<New IP detected> event occurred.\r\n"});
  return m;
}

// The To line carries the recipient and then each CC address, folded with ",\r\n\t". The charset
// goes on a folded continuation of Content-Type, and the body follows the blank line unchanged.
TEST(MailMessage, SingleBodyGoldenText) {
  MailMessage m = EventMessage();
  std::string text;
  ASSERT_TRUE(m.BuildMimeText(text));
  EXPECT_EQ(text,
            "From: \"Velmora Service\" <velmora@example.test>\r\n"
            "To: \"Admin\" <admin@example.test>,\r\n\t<ops@example.test>\r\n"
            "Subject: New IP detected *** Velmora event generated\r\n"
            "Date: Tue, 5 Mar 2024 09:07:05 +0530\r\n"
            "Importance: Normal\r\n"
            "X-Mailer: SMTP Mailer by Orrwick Software Ltd (support@orrwick.example)\r\n"
            "X-MSMail-Priority: Normal\r\n"
            "X-Priority: 3 (Normal)\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: text/plain;\r\n\tcharset=\"iso-8859-1\"\r\n"
            "Content-Transfer-Encoding: 7bit\r\n"
            "\r\n"
            "<New IP detected> event occurred.\r\n");
}

// The boundary ends in eight random hex digits, so it is captured from the text and spliced into
// the expected one. Each part's text is followed directly by CRLF and the next boundary, and the
// last boundary ends with "--". The octet-stream part drops its charset, and its ".x" comes out
// dot-stuffed as "..x".
TEST(MailMessage, SeveralBodiesGoldenText) {
  MailMessage m = EventMessage();
  m.SetClock([] { return LocalTime(-(3 * 3600 + 1800)); });
  m.bodies.push_back({"text/plain", "iso-8859-1", TransferEncoding::Base64, "foobar"});
  m.bodies.push_back({"application/octet-stream", "ignored", TransferEncoding::SevenBit, ".x"});
  std::string text;
  ASSERT_TRUE(m.BuildMimeText(text));
  std::smatch match;
  ASSERT_TRUE(std::regex_search(text, match, std::regex("boundary=\"(CSmtpMsgPart123X456_000_[0-9A-F]{8})\"")));
  const std::string b = match[1];
  EXPECT_EQ(text,
            "From: \"Velmora Service\" <velmora@example.test>\r\n"
            "To: \"Admin\" <admin@example.test>,\r\n\t<ops@example.test>\r\n"
            "Subject: New IP detected *** Velmora event generated\r\n"
            "Date: Tue, 5 Mar 2024 09:07:05 -0330\r\n"
            "Importance: Normal\r\n"
            "X-Mailer: SMTP Mailer by Orrwick Software Ltd (support@orrwick.example)\r\n"
            "X-MSMail-Priority: Normal\r\n"
            "X-Priority: 3 (Normal)\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: multipart/alternative;\r\n\tboundary=\"" + b + "\"\r\n"
            "\r\n"
            "This is a multipart message in MIME format\r\n"
            "\r\n--" + b + "\r\n"
            "Content-Type: text/plain;\r\n\tcharset=\"iso-8859-1\"\r\n"
            "Content-Transfer-Encoding: 7bit\r\n\r\n"
            "<New IP detected> event occurred.\r\n"
            "\r\n--" + b + "\r\n"
            "Content-Type: text/plain;\r\n\tcharset=\"iso-8859-1\"\r\n"
            "Content-Transfer-Encoding: base64\r\n\r\n"
            "Zm9vYmFy"
            "\r\n--" + b + "\r\n"
            "Content-Type: application/octet-stream\r\n"
            "Content-Transfer-Encoding: 7bit\r\n\r\n"
            "..x"
            "\r\n--" + b + "--\r\n");
}

// Reads headers() from last to first, so the names come out in the reverse of their order in that
// list.
std::vector<std::string> HeaderNamesInBlockOrder(const MailMessage& m) {
  std::vector<std::string> names;
  for (auto h = m.headers().rbegin(); h != m.headers().rend(); ++h) names.push_back(h->first);
  return names;
}

// After two builds each name appears once, so a rebuild replaces entries rather than adding them,
// and the old +0530 date is gone. The list holds no Content-Type even though the single-body text
// carries one, so for a single body that line is written apart from this list.
TEST(MailMessage, RebuildReplacesTheSetHeadersAndKeepsTheRest) {
  MailMessage m = EventMessage();
  std::string first;
  ASSERT_TRUE(m.BuildMimeText(first));
  m.SetClock([] { return LocalTime(0); });
  m.subject = "Second";
  std::string second;
  ASSERT_TRUE(m.BuildMimeText(second));
  EXPECT_EQ(HeaderNamesInBlockOrder(m),
            (std::vector<std::string>{"From", "To", "Subject", "Date", "MIME-Version", "Importance", "X-Mailer",
                                      "X-MSMail-Priority", "X-Priority"}));
  EXPECT_NE(second.find("Subject: Second\r\n"), std::string::npos);
  EXPECT_NE(second.find("Date: Tue, 5 Mar 2024 09:07:05 +0000\r\n"), std::string::npos);
  EXPECT_EQ(second.find("+0530"), std::string::npos);
  EXPECT_EQ(second.find("multipart"), std::string::npos);

  // A second body makes the next build multipart; going back to one drops the Content-Type entry.
  m.bodies.push_back(m.bodies.front());
  // With two bodies the built text gets a multipart Content-Type; the pop_back and the build that
  // follow check that it is not left behind.
  ASSERT_TRUE(m.BuildMimeText(second));
  EXPECT_NE(second.find("Content-Type: multipart/alternative"), std::string::npos);
  m.bodies.pop_back();
  ASSERT_TRUE(m.BuildMimeText(second));
  EXPECT_EQ(second.find("multipart"), std::string::npos);
}

// Names match without regard to case. AddHeaderWhenAbsent with x-priority is skipped because
// X-Priority exists, and the stored spelling stays. SetHeader on an existing name drops the old
// entry and appends the new one, which is why Reply-To moves to the end. RemoveHeader with
// KEYWORDS removes Keywords.
TEST(MailMessage, HeaderListSetsAddsAndRemovesByNameWithoutCase) {
  MailMessage m;
  m.SetHeader("X-Priority", "1 (Highest)");
  m.SetHeader("Reply-To", "<a@example.test>");
  m.SetHeader("subject", "old");
  m.AddHeaderWhenAbsent("x-priority", "3 (Normal)");
  m.AddHeaderWhenAbsent("Keywords", "one");
  EXPECT_EQ(m.headers(), (std::vector<MailMessage::Header>{{"X-Priority", "1 (Highest)"},
                                                          {"Reply-To", "<a@example.test>"},
                                                          {"subject", "old"},
                                                          {"Keywords", "one"}}));
  m.SetHeader("Reply-To", "<b@example.test>");
  m.RemoveHeader("KEYWORDS");
  EXPECT_EQ(m.headers(), (std::vector<MailMessage::Header>{{"X-Priority", "1 (Highest)"},
                                                          {"subject", "old"},
                                                          {"Reply-To", "<b@example.test>"}}));

  // The standard headers replace the caller's Subject but keep an X-Priority already there.
  m.subject = "new";
  // Both spellings are counted, so a Subject added next to the caller's lowercase subject entry
  // would show up as two.
  m.BuildStandardHeaders();
  int subjects = 0;
  for (const auto& [name, value] : m.headers()) {
    if (name == "X-Priority") {
      EXPECT_EQ(value, "1 (Highest)");
    }
    if (name == "Subject" || name == "subject") {
      ++subjects;
      EXPECT_EQ(value, "new");
    }
  }
  EXPECT_EQ(subjects, 1);
}

struct AddressCase {
  const char* name;
  MailAddress recipient;
  std::vector<MailAddress> cc;
  MailAddress sender;
  std::string expectedTo;
  std::string expectedFrom;
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class AddressHeaders : public ::testing::TestWithParam<AddressCase> {};

// A name is quoted before the angle address, and an empty name is left out. To lists the recipient
// and then the CC entries. An empty recipient address is skipped, so CcOnly starts with the first
// CC. From always carries the angle brackets, which gives <> for an empty address.
INSTANTIATE_TEST_SUITE_P(
    Forms, AddressHeaders,
    ::testing::Values(
        AddressCase{"Named", {"Admin", "a@x.test"}, {}, {"Me", "me@x.test"}, "\"Admin\" <a@x.test>", "\"Me\" <me@x.test>"},
        AddressCase{"Unnamed", {"", "a@x.test"}, {}, {"", "me@x.test"}, "<a@x.test>", "<me@x.test>"},
        AddressCase{"CcOnly", {"", ""}, {{"", "c1@x.test"}, {"Two", "c2@x.test"}}, {"", "me@x.test"},
                    "<c1@x.test>,\r\n\t\"Two\" <c2@x.test>", "<me@x.test>"},
        AddressCase{"RecipientAndCc", {"", "a@x.test"}, {{"", "c@x.test"}}, {"", "me@x.test"},
                    "<a@x.test>,\r\n\t<c@x.test>", "<me@x.test>"},
        AddressCase{"SenderAddressAlwaysWritten", {"", "a@x.test"}, {}, {"Nobody", ""}, "<a@x.test>", "\"Nobody\" <>"}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_P(AddressHeaders, Writes) {
  MailMessage m;
  m.recipient = GetParam().recipient;
  m.cc = GetParam().cc;
  m.sender = GetParam().sender;
  m.BuildStandardHeaders();
  std::string to, from;
  for (const auto& [name, value] : m.headers()) {
    if (name == "To") to = value;
    if (name == "From") from = value;
  }
  EXPECT_EQ(to, GetParam().expectedTo);
  EXPECT_EQ(from, GetParam().expectedFrom);
}

// The content type is compared without regard to case to decide on a charset, so TEXT/html gets
// one, but it is written as given.
TEST(MailMessage, CharsetOnlyForTextTypes) {
  MailMessage m = EventMessage();
  m.bodies.front().contentType = "TEXT/html";
  m.bodies.front().charset = "utf-8";
  std::string text;
  ASSERT_TRUE(m.BuildMimeText(text));
  EXPECT_NE(text.find("Content-Type: TEXT/html;\r\n\tcharset=\"utf-8\"\r\nContent-Transfer-Encoding"), std::string::npos);
  m.bodies.front().contentType = "application/octet-stream";
  ASSERT_TRUE(m.BuildMimeText(text));
  EXPECT_NE(text.find("Content-Type: application/octet-stream\r\nContent-Transfer-Encoding"), std::string::npos);
}

struct RefusalCase {
  const char* name;
  std::function<void(MailMessage&)> change;
  std::string expectedReason;  // empty: the message may be sent
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusedMessages : public ::testing::TestWithParam<RefusalCase> {};

// Line breaks are refused in the subject, in every name and address, and in the body type fields.
// They are allowed in body text, which the encoder turns into CRLF. An address of 250 characters
// passes and one of 251 is refused.
INSTANTIATE_TEST_SUITE_P(
    Fields, RefusedMessages,
    ::testing::Values(
        RefusalCase{"Unchanged", [](MailMessage&) {}, ""},
        RefusalCase{"SubjectWithLf", [](MailMessage& m) { m.subject = "Hi\nBcc: x@evil.test"; },
                    "the subject holds a line break"},
        RefusalCase{"SubjectWithCr", [](MailMessage& m) { m.subject = "Hi\r"; }, "the subject holds a line break"},
        RefusalCase{"SenderNameWithCr", [](MailMessage& m) { m.sender.name = "A\r\nX: y"; },
                    "the sender name holds a line break"},
        RefusalCase{"RecipientAddressWithLf", [](MailMessage& m) { m.recipient.address = "a@x.test>\nRCPT TO:<b"; },
                    "the recipient address holds a line break"},
        RefusalCase{"CcAddressWithLf", [](MailMessage& m) { m.cc.push_back({"", "c@x.test\n"}); },
                    "the CC address holds a line break"},
        RefusalCase{"BccNameWithCr", [](MailMessage& m) { m.bcc.front().name = "\r"; },
                    "the BCC name holds a line break"},
        RefusalCase{"BodyCharsetWithLf", [](MailMessage& m) { m.bodies.front().charset = "x\nY: z"; },
                    "a body type holds a line break"},
        RefusalCase{"AddressOf250Characters", [](MailMessage& m) { m.recipient.address = std::string(250, 'a'); }, ""},
        RefusalCase{"AddressOf251Characters", [](MailMessage& m) { m.bcc.front().address = std::string(251, 'a'); },
                    "the BCC address is too long"},
        RefusalCase{"LineBreaksInBodyTextAreFine", [](MailMessage& m) { m.bodies.front().text = "a\r\nb\nc"; }, ""}),
    [](const auto& tc) { return std::string(tc.param.name); });

// BuildMimeText must succeed exactly when WhyRefused gives no reason. The "stale" preset shows
// that a refusal also clears the output.
TEST_P(RefusedMessages, Checks) {
  MailMessage m = EventMessage();
  GetParam().change(m);
  EXPECT_EQ(m.WhyRefused(), GetParam().expectedReason);
  std::string text = "stale";
  EXPECT_EQ(m.BuildMimeText(text), GetParam().expectedReason.empty());
  if (!GetParam().expectedReason.empty()) {
    EXPECT_EQ(text, "");
  }
}

}  // namespace
}  // namespace velmora::smtp
