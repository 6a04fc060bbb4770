/*
 * Pins the shared reply formats down with tables. It covers how a body is cut into lines, how a
 * line reply becomes the worst status with its lines joined by commas, and how a per-host reply
 * gives each host one entry in host order. Per-host parts are cut at line feeds or at a given
 * separator. Every table runs through the same first-word classifier, so rows differ only in body,
 * hosts and separator.
 */
#include "plugins/update/provider/reply_formats.h"

#include <gtest/gtest.h>

#include "plugins/common/plugin_ids.h"

namespace velmora::provider {
namespace {

using plugins::kStatusCritical;
using plugins::kStatusError;
using plugins::kStatusOk;
using plugins::kStatusUnknown;

// ok, failed and refused give OK, Error and Critical. An unlisted first word, as in the what?
// rows, leaves a line Unknown.
constexpr ReplyWord kWords[] = {{"ok", kStatusOk}, {"failed", kStatusError}, {"refused", kStatusCritical}};

std::optional<int16_t> ByFirstWord(std::string_view text) { return ClassifyFirstWord(text, kWords); }

TEST(ReplyLines, SplitAtLineFeedsAndDropTrailingCarriageReturns) {
  EXPECT_EQ(ReplyLines("a\r\nb\nc"), (std::vector<std::string_view>{"a", "b", "c"}));
  EXPECT_EQ(ReplyLines("a\r\n\r\n"), (std::vector<std::string_view>{"a", ""}));
  EXPECT_EQ(ReplyLines("a\r\r\n"), (std::vector<std::string_view>{"a\r"}));  // only the last one goes
  EXPECT_TRUE(ReplyLines("").empty());
  EXPECT_EQ(FirstLine("NOERROR\r\nmore"), "NOERROR");
  EXPECT_EQ(FirstLine("whole body"), "whole body");
  EXPECT_EQ(FirstLine("\nsecond"), "");
  EXPECT_EQ(WithoutLineEnds("\r\n<tag>\r\n"), "<tag>");
  // Only line ends at the two ends of the text go; the CRLF inside stays.
  EXPECT_EQ(WithoutLineEnds("a\r\nb\n"), "a\r\nb");
  EXPECT_EQ(WithoutLineEnds("\r\n\r"), "");
}

struct LineCase {
  std::string body;
  int16_t status;
  std::string message;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.body); }

class ParsesLineReplies : public ::testing::TestWithParam<LineCase> {};

TEST_P(ParsesLineReplies, IntoTheWorstStatusAndTheLinesJoinedByCommas) {
  std::string message;
  EXPECT_EQ(ParseLineReply(GetParam().body, ByFirstWord, message), GetParam().status);
  EXPECT_EQ(message, GetParam().message);
}

// Worst here means refused over failed over ok: refused then ok is Critical, and ok, failed, ok is
// Error. An empty body is Error with no message, while a body whose lines are all skipped, like
// x\r\n, is Unknown with no message.
INSTANTIATE_TEST_SUITE_P(
    Table, ParsesLineReplies,
    ::testing::Values(LineCase{"", kStatusError, ""}, LineCase{"ok 1", kStatusOk, "ok 1"},
                      LineCase{"ok 1\r\nok 2\r\n", kStatusOk, "ok 1,ok 2"}, LineCase{"ok\r\n", kStatusOk, "ok"},
                      LineCase{"ok\nfailed\nok", kStatusError, "ok,failed,ok"},
                      LineCase{"refused\nok", kStatusCritical, "refused,ok"},
                      LineCase{"what?\n", kStatusUnknown, "what?"},
                      // Lines of one character or less (after the carriage return) are skipped.
                      LineCase{"\r\nx\nok\n\n", kStatusOk, "ok"}, LineCase{"x\r\n", kStatusUnknown, ""}));

struct PerHostCase {
  std::string body;
  std::vector<std::string> hosts;
  // The separator text and whether it stays at the end of its part. The default {} cuts at line
  // feeds and drops the carriage returns.
  PartSeparator separator;
  int16_t status;
  std::string message;
};

void PrintTo(const PerHostCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.body); }

class ParsesPerHostReplies : public ::testing::TestWithParam<PerHostCase> {};

TEST_P(ParsesPerHostReplies, IntoOneEntryPerHostAndTheWorstStatus) {
  const PerHostCase& c = GetParam();
  std::string message;
  EXPECT_EQ(ParsePerHostReply(c.body, c.hosts, c.separator, ByFirstWord, message), c.status);
  EXPECT_EQ(message, c.message);
}

// Each entry is the host, a space, two colons, a tab and its part. Entries are joined by line
// feeds, with none after the last. With no hosts the message is empty and the status Unknown, even
// for a body of ok. With a kept > the parts start with <ok, which no table word matches, hence
// Unknown.
INSTANTIATE_TEST_SUITE_P(
    Table, ParsesPerHostReplies,
    ::testing::Values(
        PerHostCase{"", {"a"}, {}, kStatusError, ""},
        PerHostCase{"ok 1\r\nok 2\r\n", {"a", "b"}, {}, kStatusOk, "a ::\tok 1\nb ::\tok 2"},
        // An error on one host is never reported as OK, whichever host it is.
        PerHostCase{"failed\nok", {"a", "b"}, {}, kStatusError, "a ::\tfailed\nb ::\tok"},
        PerHostCase{"ok\nfailed", {"a", "b"}, {}, kStatusError, "a ::\tok\nb ::\tfailed"},
        PerHostCase{"refused\nfailed\nok", {"a", "b", "c"}, {}, kStatusCritical,
                    "a ::\trefused\nb ::\tfailed\nc ::\tok"},
        // Hosts beyond the parts get an empty entry and no say in the status.
        PerHostCase{"ok\nok", {"a", "b", "c"}, {}, kStatusOk, "a ::\tok\nb ::\tok\nc ::\t"},
        PerHostCase{"ok\n", {"a", "b"}, {}, kStatusOk, "a ::\tok\nb ::\t"},
        PerHostCase{"what\n", {"a"}, {}, kStatusUnknown, "a ::\twhat"},
        PerHostCase{"ok", {}, {}, kStatusUnknown, ""},
        // A separator kept at the end of its part.
        PerHostCase{"<ok a><failed b>", {"a", "b"}, {">", true}, kStatusUnknown, "a ::\t<ok a>\nb ::\t<failed b>"},
        // Line ends around the parts of other separators are layout, not part of a host's reply.
        PerHostCase{"<ok a>\r\n<failed b>\r\n", {"a", "b", "c"}, {">", true}, kStatusUnknown,
                    "a ::\t<ok a>\nb ::\t<failed b>\nc ::\t"},
        PerHostCase{"ok<br>\r\nfailed\r\n", {"a", "b"}, {"<br>", false}, kStatusError, "a ::\tok\nb ::\tfailed"},
        PerHostCase{"ok;failed;", {"a", "b"}, {";", false}, kStatusError, "a ::\tok\nb ::\tfailed"},
        // An empty separator cuts nothing: the whole body is the first host's part.
        PerHostCase{"ok", {"a", "b"}, {"", false}, kStatusOk, "a ::\tok\nb ::\t"}));

// The entry is appended to what the message already holds, with no line feed put before it.
TEST(AppendHostEntry, WritesHostSeparatorAndReply) {
  std::string message = "x";
  AppendHostEntry(message, "home.example.org", "100|ok");
  EXPECT_EQ(message, "xhome.example.org ::\t100|ok");
}

}  // namespace
}  // namespace velmora::provider
