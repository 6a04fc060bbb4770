// Feeds arbitrary bytes to the response parser, once in one piece and once in pieces whose sizes
// come from the input; both must reach the same result (the same reply when it is complete), and
// no limit may be passed.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/http/response_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using velmora::http::ResponseParser;
  if (size < 2) return 0;
  const bool expectBody = (data[0] & 1) != 0;
  const size_t maxBody = 1 + data[1] * 16u;
  const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);

  ResponseParser whole(expectBody, maxBody);
  size_t wholeConsumed = 0;
  whole.Feed(input, &wholeConsumed);
  whole.FeedEnd();

  ResponseParser pieces(expectBody, maxBody);
  size_t offset = 0;
  size_t piecesConsumed = 0;
  size_t step = 1 + (data[0] >> 1) % 7;
  while (offset < input.size() && pieces.state() == ResponseParser::State::kNeedMore) {
    const std::string_view piece = input.substr(offset, step);
    size_t consumed = 0;
    pieces.Feed(piece, &consumed);
    piecesConsumed += consumed;
    offset += piece.size();
    step = step % 13 + 1;
  }
  pieces.FeedEnd();

  if (whole.state() != pieces.state() || whole.status() != pieces.status()) __builtin_trap();
  if (whole.state() == ResponseParser::State::kDone &&
      (whole.body() != pieces.body() || whole.headers() != pieces.headers() || wholeConsumed != piecesConsumed)) {
    __builtin_trap();
  }
  if (whole.body().size() > maxBody || wholeConsumed > input.size()) __builtin_trap();
  if (whole.state() == ResponseParser::State::kDone && (whole.status() < 100 || whole.status() > 999)) {
    __builtin_trap();
  }
  return 0;
}
