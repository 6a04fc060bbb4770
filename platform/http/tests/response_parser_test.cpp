#include "platform/http/response_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::http {
namespace {

using State = ResponseParser::State;

struct Outcome {
  State state;
  int status;
  std::string body;
  std::string error;
  size_t consumed;  // of the input, when fed in one piece
};

// Feeds the input in one piece and then byte by byte; both must agree (on the reply itself when
// it is complete: after an error, how much was taken depends on the pieces). A closed connection
// follows the input when `thenClose`.
Outcome Parse(const std::string& input, bool thenClose, bool expectBody = true, size_t maxBody = 1000) {
  Outcome outcomes[2];
  for (int pass = 0; pass < 2; ++pass) {
    ResponseParser parser(expectBody, maxBody);
    size_t consumed = 0;
    if (pass == 0) {
      parser.Feed(input, &consumed);
    } else {
      for (size_t i = 0; i < input.size() && parser.state() == State::kNeedMore; ++i) {
        size_t one = 0;
        parser.Feed(input.substr(i, 1), &one);
        consumed += one;
      }
    }
    if (thenClose) parser.FeedEnd();
    outcomes[pass] = {parser.state(), parser.status(), parser.body(), parser.error(), consumed};
  }
  EXPECT_EQ(outcomes[0].state, outcomes[1].state) << input;
  if (outcomes[0].state == State::kDone) {
    EXPECT_EQ(outcomes[0].body, outcomes[1].body) << input;
    EXPECT_EQ(outcomes[0].consumed, outcomes[1].consumed) << input;
  }
  return outcomes[0];
}

// `count` interim "100 Continue" replies.
std::string RepeatedInterim(int count) {
  std::string replies;
  for (int i = 0; i < count; ++i) replies += "HTTP/1.1 100 Continue\r\n\r\n";
  return replies;
}

struct GoodReply {
  const char* name;
  std::string input;
  bool thenClose;
  bool expectBody;
  int status;
  std::string body;
};

class ParsesReply : public ::testing::TestWithParam<GoodReply> {};

TEST_P(ParsesReply, ToStatusAndBody) {
  const GoodReply& c = GetParam();
  const Outcome outcome = Parse(c.input, c.thenClose, c.expectBody);
  EXPECT_EQ(outcome.state, State::kDone) << outcome.error;
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(outcome.body, c.body);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParsesReply,
    ::testing::Values(
        GoodReply{"ContentLength", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, true, 200, "hello"},
        GoodReply{"ContentLengthList", "HTTP/1.1 200 OK\r\nContent-Length: 3, 3\r\ncontent-length: 3\r\n\r\nabc",
                  false, true, 200, "abc"},
        GoodReply{"ZeroLength", "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", false, true, 200, ""},
        GoodReply{"Chunked",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\ngood\r\n19;ext=\"x\"\r\n"
                  " 203.0.113.7 and more....\r\n0\r\nTrailer: t\r\n\r\n",
                  false, true, 200, "good 203.0.113.7 and more...."},
        GoodReply{"ChunkedUpperHexAndCase", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\nA\r\n0123456789\r\n0\r\n\r\n",
                  false, true, 200, "0123456789"},
        GoodReply{"ChunkedWinsOverLength",
                  "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
                  false, true, 200, "ok"},
        GoodReply{"CloseDelimited", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nnochg 1.2.3.4\n", true, true,
                  200, "nochg 1.2.3.4\n"},
        GoodReply{"BareLineFeeds", "HTTP/1.0 404 Not Found\nContent-Length: 2\n\nno", false, true, 404, "no"},
        GoodReply{"NoReasonPhrase", "HTTP/1.1 204\r\n\r\n", false, true, 204, ""},
        GoodReply{"NotModifiedHasNoBody", "HTTP/1.1 304 Not Modified\r\nContent-Length: 9\r\n\r\n", false, true, 304, ""},
        GoodReply{"HeadEndsWithTheHeader", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n", false, false, 200, ""},
        GoodReply{"ErrorStatusWithBody", "HTTP/1.1 500 Oops\r\nContent-Length: 7\r\n\r\nbadauth", false, true, 500,
                  "badauth"},
        // Interim replies come before the final one and are dropped, header fields and all.
        GoodReply{"ContinueThenOk",
                  "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false, true,
                  200, "ok"},
        GoodReply{"SeveralInterimRepliesThenHead",
                  "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n"
                  "HTTP/1.1 204 No Content\r\n\r\n",
                  false, false, 204, ""},
        GoodReply{"TenInterimReplies", RepeatedInterim(10) + "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nx", false,
                  true, 200, "x"},
        // 101 ends HTTP on the connection: it is the final reply.
        GoodReply{"SwitchingProtocolsIsFinal", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n", false,
                  true, 101, ""}),
    [](const ::testing::TestParamInfo<GoodReply>& param) { return std::string(param.param.name); });

struct BadReply {
  const char* name;
  std::string input;
  bool thenClose;
  std::string errorPart;
};

class RefusesReply : public ::testing::TestWithParam<BadReply> {};

TEST_P(RefusesReply, WithAReason) {
  const BadReply& c = GetParam();
  const Outcome outcome = Parse(c.input, c.thenClose);
  EXPECT_EQ(outcome.state, State::kError);
  EXPECT_NE(outcome.error.find(c.errorPart), std::string::npos) << outcome.error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusesReply,
    ::testing::Values(
        BadReply{"NoReplyAtAll", "", true, "without a reply"},
        BadReply{"NoStatusLine", "203.0.113.7\r\n", false, "no valid status line"},
        BadReply{"StatusTooShort", "HTTP/1.1 20\r\n", false, "no valid status line"},
        BadReply{"StatusZero", "HTTP/1.1 099 X\r\n", false, "no valid status line"},
        BadReply{"StatusGlued", "HTTP/1.1 2000\r\n", false, "no valid status line"},
        BadReply{"HeaderWithoutColon", "HTTP/1.1 200 OK\r\nbroken\r\n\r\n", false, "malformed header"},
        BadReply{"BlankBeforeColon", "HTTP/1.1 200 OK\r\nContent-Length : 1\r\n\r\nx", false, "malformed header"},
        BadReply{"FoldFirst", "HTTP/1.1 200 OK\r\n continued\r\n\r\n", false, "continuation"},
        BadReply{"StrayCarriageReturn", "HTTP/1.1 200 OK\r\nX: a\rb\r\n\r\n", false, "stray"},
        BadReply{"ConflictingLengths", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
                 false, "conflicting"},
        BadReply{"SignedLength", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, "Content-Length"},
        BadReply{"EmptyLength", "HTTP/1.1 200 OK\r\nContent-Length:\r\n\r\n", false, "Content-Length"},
        BadReply{"HugeLength", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", false,
                 "Content-Length"},
        BadReply{"LengthOverLimit", "HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n", false, "limit of 1000"},
        BadReply{"Gzip", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", false, "transfer coding"},
        BadReply{"ChunkSizeGarbage", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false,
                 "chunk size"},
        BadReply{"ChunkSizeHuge", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFF\r\n", false,
                 "too large"},
        BadReply{"ChunksOverLimit",
                 "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3E8\r\n" + std::string(1000, 'x') +
                     "\r\n1\r\n",
                 false, "limit of 1000"},
        BadReply{"ChunkWithoutLineEnd", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nokX\r\n", false,
                 "line end"},
        BadReply{"CloseDelimitedOverLimit", "HTTP/1.0 200 OK\r\n\r\n" + std::string(1001, 'x'), false, "limit of 1000"},
        BadReply{"ClosedInHeader", "HTTP/1.1 200 OK\r\nContent-", true, "inside the reply's header"},
        BadReply{"ClosedInLengthBody", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true, "3 of 10"},
        BadReply{"ClosedInChunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", true,
                 "chunked body"},
        BadReply{"ClosedBeforeLastChunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n", true,
                 "chunked body"},
        BadReply{"EndlessInterimReplies", RepeatedInterim(11) + "HTTP/1.1 200 OK\r\n\r\n", false,
                 "more than 10 interim (1xx) replies"},
        BadReply{"ClosedAfterAnInterimReply", "HTTP/1.1 100 Continue\r\n\r\n", true, "without a reply"}),
    [](const ::testing::TestParamInfo<BadReply>& param) { return std::string(param.param.name); });

TEST(ResponseParser, LeavesBytesAfterTheReplyAlone) {
  const Outcome outcome = Parse("HTTP/1.1 200 Connection established\r\n\r\n\x16\x03\x01", false, false);
  EXPECT_EQ(outcome.state, State::kDone);
  EXPECT_EQ(outcome.consumed, 39u);
  const Outcome afterBody = Parse("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokEXTRA", false);
  EXPECT_EQ(afterBody.body, "ok");
  EXPECT_EQ(afterBody.consumed, 40u);
}

TEST(ResponseParser, KeepsHeaderFieldsInOrderAndJoinsFoldedLines) {
  ResponseParser parser(true, 100);
  parser.Feed("HTTP/1.1 302 Found\r\nLocation:  /next \r\nX-Long: one\r\n\ttwo\r\nContent-Length: 0\r\n\r\n");
  ASSERT_EQ(parser.state(), State::kDone) << parser.error();
  ASSERT_EQ(parser.headers().size(), 3u);
  EXPECT_EQ(FindHeader(parser.headers(), "location"), "/next");
  EXPECT_EQ(FindHeader(parser.headers(), "X-LONG"), "one two");
  EXPECT_EQ(FindHeader(parser.headers(), "Absent"), "");
}

TEST(ResponseParser, BoundsTheHeader) {
  std::string head = "HTTP/1.1 200 OK\r\n";
  while (head.size() <= ResponseParser::kMaxHeadBytes) head += "X-Filler: " + std::string(2000, 'f') + "\r\n";
  ResponseParser tooLong(true, 100);
  EXPECT_EQ(tooLong.Feed(head), State::kError);
  EXPECT_NE(tooLong.error().find("longer than"), std::string::npos);

  std::string many = "HTTP/1.1 200 OK\r\n";
  for (size_t i = 0; i <= ResponseParser::kMaxHeaderFields; ++i) many += "X: y\r\n";
  ResponseParser tooMany(true, 100);
  EXPECT_EQ(tooMany.Feed(many), State::kError);
  EXPECT_NE(tooMany.error().find("header fields"), std::string::npos);
}

}  // namespace
}  // namespace velmora::http
