/*
 * Checks how DynDnsReplyParser::Parse turns a provider reply body into a status and a message. As
 * the cases show, the body is split into lines, a trailing CR is dropped, blank lines are skipped,
 * and the kept lines are joined with commas to form the message. Each line is judged by its first
 * word, matched without regard to case and only as a whole word at the very start of the line. A
 * critical line makes the result critical whichever line comes first, an unrecognised word gives
 * kStatusUnknown, and an empty body gives kStatusError.
 */
#include <gtest/gtest.h>

#include "plugins/update/worker/dyndns_obj.h"

namespace velmora::update {
namespace {

using plugins::kStatusCritical;
using plugins::kStatusError;
using plugins::kStatusOk;
using plugins::kStatusUnknown;

struct ReplyCase {
  std::string body;
  int16_t status;
  std::string message;
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.body); }

class DynDnsReplies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(DynDnsReplies, GiveTheStatusOfTheirReturnWords) {
  std::string message;
  EXPECT_EQ(DynDnsReplyParser().Parse(GetParam().body, message), GetParam().status);
  EXPECT_EQ(message, GetParam().message);
}

// Note the two empty cases: "" gives kStatusError while "\r\n" gives kStatusUnknown, both with an
// empty message.
INSTANTIATE_TEST_SUITE_P(
    Table, DynDnsReplies,
    ::testing::Values(ReplyCase{"good 203.0.113.7", kStatusOk, "good 203.0.113.7"},
                      ReplyCase{"nochg 203.0.113.7\n", kStatusOk, "nochg 203.0.113.7"},
                      ReplyCase{"GOOD 203.0.113.7", kStatusOk, "GOOD 203.0.113.7"},
                      ReplyCase{"badauth", kStatusCritical, "badauth"},
                      ReplyCase{"nohost\ngood 203.0.113.7", kStatusCritical, "nohost,good 203.0.113.7"},
                      ReplyCase{"good 203.0.113.7\nnotfqdn", kStatusCritical, "good 203.0.113.7,notfqdn"},
                      ReplyCase{"whatever 1", kStatusUnknown, "whatever 1"},
                      ReplyCase{"goodness", kStatusUnknown, "goodness"},
                      ReplyCase{" good", kStatusUnknown, " good"},
                      ReplyCase{"", kStatusError, ""},
                      // CRLF replies read like LF replies.
                      ReplyCase{"good\r\n", kStatusOk, "good"},
                      ReplyCase{"badauth\r\n", kStatusCritical, "badauth"},
                      ReplyCase{"good 203.0.113.7\r\nnochg 203.0.113.7\r\n", kStatusOk,
                                "good 203.0.113.7,nochg 203.0.113.7"},
                      ReplyCase{"\r\n\r\nnohost\r\n", kStatusCritical, "nohost"},
                      ReplyCase{"\r\n", kStatusUnknown, ""}));

// Every return word, alone and in capitals, gives its status.
TEST(DynDnsReturnWords, EachWordGivesItsStatus) {
  const std::pair<const char*, int16_t> expected[] = {
      {"good", kStatusOk},          {"nochg", kStatusOk},         {"badsys", kStatusCritical},
      {"badagent", kStatusCritical}, {"badauth", kStatusCritical}, {"!donator", kStatusCritical},
      {"notfqdn", kStatusCritical}, {"nohost", kStatusCritical},  {"!yours", kStatusCritical},
      {"abuse", kStatusCritical},   {"numhost", kStatusCritical}, {"dnserr", kStatusCritical},
      {"911", kStatusCritical}};
  // The table must cover every entry of kDynDnsReturnWords, so adding a return word there without
  // a row here fails this check.
  ASSERT_EQ(std::size(provider::kDynDnsReturnWords), std::size(expected));
  for (const auto& [word, status] : expected) {
    std::string upper = word;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Three spellings per word: bare, in capitals followed by a hostname, and with a CRLF ending.
    for (const std::string& line : {std::string(word), upper + " host.example.org", std::string(word) + "\r\n"}) {
      std::string message;
      EXPECT_EQ(DynDnsReplyParser().Parse(line, message), status) << line;
    }
  }
}

}  // namespace
}  // namespace velmora::update
