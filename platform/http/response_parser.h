#pragma once
// An incremental parser of HTTP/1.x responses: the status line, the header fields and a body
// framed by chunked transfer coding, by Content-Length or by the end of the connection. Interim
// replies (1xx other than 101) before the final one are read and dropped, up to a bound. Bytes
// are fed as they arrive, in pieces of any size; every length taken from the peer is bounded
// before it is used.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::http {

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

// The first value of a header field (name compared without regard to case); empty when absent.
std::string_view FindHeader(const HeaderFields& headers, std::string_view name);

class ResponseParser {
 public:
  enum class State { kNeedMore, kDone, kError };

  static constexpr size_t kMaxHeadBytes = 64 * 1024;  // status line and header fields together
  static constexpr size_t kMaxHeaderFields = 100;
  static constexpr int kMaxInterimReplies = 10;  // 1xx replies before the final one

  // `expectBody` is false for the reply to HEAD and to CONNECT: it ends with its header fields.
  // A body longer than `maxBodyBytes` is an error.
  ResponseParser(bool expectBody, size_t maxBodyBytes);

  // Takes the next received bytes. `consumed` (when given) receives how many of them belong to
  // the response; bytes after its end are left alone.
  State Feed(std::string_view data, size_t* consumed = nullptr);
  // The peer closed the connection: ends a body that runs to the close, else an error.
  State FeedEnd();

  State state() const { return state_; }
  int status() const { return status_; }  // -1 until a status line was read
  const std::string& reason() const { return reason_; }  // the status line's reason phrase
  const HeaderFields& headers() const { return headers_; }
  const std::string& body() const { return body_; }
  std::string TakeBody() { return std::move(body_); }
  const std::string& error() const { return error_; }

 private:
  enum class Stage { kStatusLine, kHeaders, kLengthBody, kCloseBody, kChunkSize, kChunkData, kChunkEnd, kTrailers, kDone };

  bool TakeLine(std::string_view& data, std::string& line, size_t limit, bool& complete);
  bool HandleStatusLine(const std::string& line);
  bool HandleHeaderLine(const std::string& line);
  bool StartBody();
  bool HandleChunkSize(const std::string& line);
  bool AppendBody(std::string_view bytes);
  State Error(std::string text);

  bool expectBody_;
  size_t maxBodyBytes_;
  State state_ = State::kNeedMore;
  Stage stage_ = Stage::kStatusLine;
  std::string line_;       // the part of a line received so far
  size_t headBytes_ = 0;   // bytes of status line and header fields so far
  uint64_t remaining_ = 0; // of the Content-Length body or of the current chunk
  int status_ = -1;
  int interimReplies_ = 0;
  std::string reason_;
  HeaderFields headers_;
  std::string body_;
  std::string error_;
};

}  // namespace velmora::http
