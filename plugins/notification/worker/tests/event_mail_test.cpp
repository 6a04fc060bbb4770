// The subject and body of an event's mail.

#include "plugins/notification/worker/event_mail.h"

#include <gtest/gtest.h>

namespace velmora::notification {
namespace {

// The tail every body in this table ends with: the signature followed by the product's web
// address.
const std::string kEnd = ".\r\n\r\n*******\r\n Velmora from https://www.orrwick.example/";

// One row of the table: the test name, event code, item, datum, and the expected subject and body.
struct MailCase {
  const char* name;
  int16_t code;
  std::string host;
  std::string data;
  std::string subject;
  std::string body;
};

class EventMails : public ::testing::TestWithParam<MailCase> {};

TEST_P(EventMails, AreNamedByTheShownRowOfTheirCode) {
  const MailCase& c = GetParam();
  const EventMail mail = ComposeEventMail(c.code, c.host, c.data);
  EXPECT_EQ(mail.subject, c.subject);
  EXPECT_EQ(mail.body, c.body);
}

// 0x102 has a row that is not shown and -2 has no row; both give the unknown-event text with the
// code in decimal, 258 and -2. Each CR and each LF becomes its own blank, so "\r\n" becomes two
// blanks and the Bcc and QUIT text stay inside the brackets on one line.
INSTANTIATE_TEST_SUITE_P(
    Table, EventMails,
    ::testing::Values(
        MailCase{"BothTexts", 0x100, "Office", "1.2.3.4", "New IP detected *** Velmora event generated",
                 "<New IP detected> event occurred with following parameters: <Office>, <1.2.3.4>" + kEnd},
        MailCase{"HostOnly", 0x101, "Office", "", "IP detection failed *** Velmora event generated",
                 "<IP detection failed> event occurred with following parameter: <Office>" + kEnd},
        MailCase{"DataOnly", 0x106, "", "203.0.113.9", "DDNS update OK *** Velmora event generated",
                 "<DDNS update OK> event occurred with following parameter: <203.0.113.9>" + kEnd},
        MailCase{"Neither", 0x002, "", "", "New version available *** Velmora event generated",
                 "<New version available> event occurred" + kEnd},
        MailCase{"RowNotShown", 0x102, "Office", "1.2.3.4", "Unknown event *** Velmora event generated",
                 "An unknown event [Event=258] has arrived" + kEnd},
        MailCase{"NoRow", -2, "", "", "Unknown event *** Velmora event generated",
                 "An unknown event [Event=-2] has arrived" + kEnd},
        MailCase{"LineBreaksInTheTexts", 0x100, "Office\r\nBcc: x@example.org", "1.2.3.4\n.\r\nQUIT",
                 "New IP detected *** Velmora event generated",
                 "<New IP detected> event occurred with following parameters: <Office  Bcc: x@example.org>, "
                 "<1.2.3.4 .  QUIT>" + kEnd}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(EventMail, ALongBodyIsCut) {
  // A 2000-byte host pushes the body past the limit: it is cut to exactly kMaxEventMailBody bytes,
  // and its start is kept.
  const EventMail mail = ComposeEventMail(0x100, std::string(2000, 'h'), "1.2.3.4");
  EXPECT_EQ(mail.body.size(), kMaxEventMailBody);
  EXPECT_TRUE(mail.body.starts_with("<New IP detected> event occurred with following parameters: <hhh"));
}

}  // namespace
}  // namespace velmora::notification
