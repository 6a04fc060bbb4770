/*
 * Turns received bytes into one HTTP response by walking a stage machine. Feed cuts lines with
 * TakeLine for the head, the chunk sizes and the trailers, and it copies body bytes straight
 * through for bodies framed by length, by chunks or by the close. HandleStatusLine and
 * HandleHeaderLine fill the status, reason and fields, and StartBody picks the framing once a
 * blank line ends the head. Every failure goes through Error, which fixes state_ at kError, so
 * later Feed and FeedEnd calls return at once. FeedEnd runs when the peer closes and decides
 * whether that close ends the body or cuts it short.
 */
#include "platform/http/response_parser.h"

#include <algorithm>
#include <cctype>

#include "platform/text/ascii_case.h"

namespace velmora::http {

namespace {

// Bounds one chunk-size line with its extensions; the head has its own kMaxHeadBytes budget
// instead.
constexpr size_t kMaxChunkLineBytes = 4096;  // a chunk size with its extensions
// The one 1xx status that is final: the connection leaves HTTP.
constexpr int kStatusSwitchingProtocols = 101;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The token characters allowed in a field name; a name holding any other byte, a blank included,
// is refused.
bool IsTokenCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Every value of the named fields, split at commas, trimmed, empty elements dropped.
std::vector<std::string_view> ListElements(const HeaderFields& headers, std::string_view name) {
  // Example: the fields "Content-Length: 5, 5" and "content-length: ," give the elements "5" and
  // "5". The views point into headers, so they are valid only while headers is unchanged.
  std::vector<std::string_view> elements;
  for (const auto& [field, value] : headers) {
    if (!text::EqualsNoCase(field, name)) continue;
    std::string_view rest = value;
    while (!rest.empty()) {
      const size_t comma = rest.find(',');
      const std::string_view element = Trim(rest.substr(0, comma));
      if (!element.empty()) elements.push_back(element);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
  }
  return elements;
}

}  // namespace

// Returns the first match only, and an empty view both when the name is absent and when its value
// is empty.
std::string_view FindHeader(const HeaderFields& headers, std::string_view name) {
  for (const auto& [field, value] : headers) {
    if (text::EqualsNoCase(field, name)) return value;
  }
  return {};
}

ResponseParser::ResponseParser(bool expectBody, size_t maxBodyBytes)
    : expectBody_(expectBody), maxBodyBytes_(maxBodyBytes) {}

// Feed's loop and FeedEnd both stop on any state but kNeedMore, so the parser takes no further
// bytes after this.
ResponseParser::State ResponseParser::Error(std::string text) {
  state_ = State::kError;
  error_ = std::move(text);
  return state_;
}

// Adds bytes up to the next newline to the partial line in line_, so one line may arrive over many
// Feed calls. The limit counts line_ plus the new piece before the newline, which keeps line_
// bounded even when no newline comes. On a newline it drops one trailing carriage return and hands
// the line over by swap. False means the limit would be passed, and nothing is taken.
bool ResponseParser::TakeLine(std::string_view& data, std::string& line, size_t limit, bool& complete) {
  const size_t end = data.find('\n');
  const size_t take = end == std::string_view::npos ? data.size() : end;
  if (line_.size() + take > limit) return false;
  line_.append(data.substr(0, take));
  data.remove_prefix(end == std::string_view::npos ? take : take + 1);
  complete = end != std::string_view::npos;
  if (complete) {
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    line.swap(line_);
    line_.clear();
  }
  return true;
}

// One call can pass several stages. It stops at the end of the response and leaves any later bytes
// unconsumed.
ResponseParser::State ResponseParser::Feed(std::string_view data, size_t* consumed) {
  const size_t total = data.size();
  std::string line;
  while (state_ == State::kNeedMore && !data.empty()) {
    switch (stage_) {
      case Stage::kLengthBody:
      case Stage::kChunkData: {
        // The min is taken in 64 bits before narrowing, because remaining_ can exceed size_t; the
        // result is never above data.size().
        const size_t take = static_cast<size_t>(std::min<uint64_t>(remaining_, data.size()));
        // A refused append has already set kError, so the loop ends and these bytes are not
        // counted as consumed.
        if (!AppendBody(data.substr(0, take))) break;
        data.remove_prefix(take);
        remaining_ -= take;
        if (remaining_ == 0) {
          if (stage_ == Stage::kLengthBody) {
            stage_ = Stage::kDone;
            state_ = State::kDone;
          } else {
            // The CRLF after chunk data is read as an empty line in kChunkEnd.
            stage_ = Stage::kChunkEnd;
          }
        }
        break;
      }
      case Stage::kCloseBody:
        if (AppendBody(data)) data = {};
        break;
      case Stage::kDone:
        state_ = State::kDone;
        break;
      default: {
        const bool inHead = stage_ == Stage::kStatusLine || stage_ == Stage::kHeaders || stage_ == Stage::kTrailers;
        const size_t before = data.size();
        bool complete = false;
        // All head lines share one budget: the limit is what is left of kMaxHeadBytes. headBytes_
        // is not reset by an interim reply, so the heads of 1xx replies draw on the same budget.
        if (!TakeLine(data, line, inHead ? kMaxHeadBytes - headBytes_ : kMaxChunkLineBytes, complete)) {
          Error(inHead ? "the reply's header is longer than " + std::to_string(kMaxHeadBytes) + " bytes"
                       : "a chunk size line is too long");
          break;
        }
        if (inHead) headBytes_ += before - data.size();
        if (!complete) break;
        // TakeLine removed only a final carriage return, so one left inside the line, or a zero
        // byte, is refused instead of reaching a field.
        if (line.find('\r') != std::string::npos || line.find('\0') != std::string::npos) {
          Error("the reply holds a line with a stray carriage return or zero byte");
          break;
        }
        switch (stage_) {
          case Stage::kStatusLine: HandleStatusLine(line); break;
          case Stage::kHeaders: HandleHeaderLine(line); break;
          case Stage::kChunkSize: HandleChunkSize(line); break;
          case Stage::kChunkEnd:
            if (!line.empty()) {
              Error("chunk data is not followed by a line end");
            } else {
              stage_ = Stage::kChunkSize;
            }
            break;
          default:  // trailer fields are read and dropped
            if (line.empty()) {
              stage_ = Stage::kDone;
              state_ = State::kDone;
            }
            break;
        }
      }
    }
  }
  if (consumed) *consumed = total - data.size();
  return state_;
}

ResponseParser::State ResponseParser::FeedEnd() {
  if (state_ != State::kNeedMore) return state_;
  switch (stage_) {
    case Stage::kCloseBody:
      stage_ = Stage::kDone;
      // A body framed by the close ends only here; Feed never reaches kDone for it.
      return state_ = State::kDone;
    case Stage::kStatusLine:
      return Error(line_.empty() ? "the connection closed without a reply"
                                 : "the connection closed inside the status line");
    case Stage::kHeaders:
      return Error("the connection closed inside the reply's header");
    case Stage::kLengthBody:
      // Example: a Content-Length of 10 with 4 bytes received gives "after 4 of 10 body bytes".
      return Error("the connection closed after " + std::to_string(body_.size()) + " of " +
                   std::to_string(body_.size() + remaining_) + " body bytes");
    default:
      return Error("the connection closed inside the chunked body");
  }
}

bool ResponseParser::HandleStatusLine(const std::string& line) {
  // HTTP/<digit>.<digit> <three digits>[ <reason>]
  const std::string_view text = line;
  // Fixed positions: in "HTTP/1.1 201 Created Here" the version is at 5 to 7, a space is at 8, the
  // code is at 9 to 11, and an optional space is at 12. A code that starts with 0 is refused.
  if (text.size() < 12 || !text.starts_with("HTTP/") || !IsDigit(text[5]) || text[6] != '.' ||
      !IsDigit(text[7]) || text[8] != ' ' || !IsDigit(text[9]) || !IsDigit(text[10]) ||
      !IsDigit(text[11]) || text[9] == '0' || (text.size() > 12 && text[12] != ' ')) {
    Error("the reply has no valid status line");
    return false;
  }
  status_ = (text[9] - '0') * 100 + (text[10] - '0') * 10 + (text[11] - '0');
  // That example gives the reason "Created Here". A 13-character line that ends in the space gives
  // an empty reason.
  reason_ = text.size() > 13 ? std::string(text.substr(13)) : std::string();
  stage_ = Stage::kHeaders;
  return true;
}

bool ResponseParser::HandleHeaderLine(const std::string& line) {
  if (line.empty()) return StartBody();
  if (IsBlank(line.front())) {
    // An obsolete folded continuation: joined to the previous field with a blank.
    if (headers_.empty()) {
      Error("the reply's header starts with a continuation line");
      return false;
    }
    // The line joins the latest field with one space; Trim strips the leading blanks that marked
    // it as a continuation.
    std::string& value = headers_.back().second;
    value += ' ';
    value += Trim(line);
    return true;
  }
  const size_t colon = line.find(':');
  const std::string_view name = std::string_view(line).substr(0, colon);
  if (colon == std::string::npos || name.empty() || !std::all_of(name.begin(), name.end(), IsTokenCharacter)) {
    Error("the reply holds a malformed header field");
    return false;
  }
  // This counts fields, not lines, so folded continuations add none.
  if (headers_.size() == kMaxHeaderFields) {
    Error("the reply has more than " + std::to_string(kMaxHeaderFields) + " header fields");
    return false;
  }
  headers_.emplace_back(std::string(name), std::string(Trim(std::string_view(line).substr(colon + 1))));
  return true;
}

bool ResponseParser::StartBody() {
  // Example: "100 Continue" and its blank line clear status_ and headers_ and go back to
  // kStatusLine, and the status line after it is the real one. A 101 falls through and ends the
  // reply with no body.
  if (status_ / 100 == 1 && status_ != kStatusSwitchingProtocols) {
    // An interim reply ("100 Continue", "103 Early Hints"): the final reply follows it.
    if (++interimReplies_ > kMaxInterimReplies) {
      Error("the reply has more than " + std::to_string(kMaxInterimReplies) + " interim (1xx) replies");
      return false;
    }
    status_ = -1;
    headers_.clear();
    stage_ = Stage::kStatusLine;
    return true;
  }
  // No body for replies to HEAD and CONNECT, for any 1xx, or for 204 and 304, whatever length
  // fields they carry.
  if (!expectBody_ || status_ / 100 == 1 || status_ == 204 || status_ == 304) {
    stage_ = Stage::kDone;
    state_ = State::kDone;
    return true;
  }
  const std::vector<std::string_view> codings = ListElements(headers_, "Transfer-Encoding");
  // Transfer-Encoding is looked at first and wins over any Content-Length.
  if (!codings.empty()) {
    // Nothing but chunked was asked for (no Accept-Encoding or TE is sent).
    if (codings.size() != 1 || !text::EqualsNoCase(codings.front(), "chunked")) {
      Error("the reply uses an unsupported transfer coding");
      return false;
    }
    stage_ = Stage::kChunkSize;
    return true;
  }
  const std::vector<std::string_view> lengths = ListElements(headers_, "Content-Length");
  const bool lengthGiven = std::any_of(headers_.begin(), headers_.end(), [](const auto& field) {
    return text::EqualsNoCase(field.first, "Content-Length");
  });
  // A Content-Length whose values give no element, such as an empty value or only commas, is
  // invalid and is not taken as absent.
  if (lengths.empty() && lengthGiven) {
    Error("the reply's Content-Length is not valid");
    return false;
  }
  if (lengths.empty()) {
    stage_ = Stage::kCloseBody;
    return true;
  }
  uint64_t length = 0;
  for (size_t i = 0; i < lengths.size(); ++i) {
    const std::string_view element = lengths[i];
    // At most 18 digits keeps a value below 10^18, so it cannot overflow. Repeats must agree: "5,
    // 5" gives 5, and "5, 6" fails.
    if (element.size() > 18 || !std::all_of(element.begin(), element.end(), IsDigit)) {
      Error("the reply's Content-Length is not valid");
      return false;
    }
    uint64_t value = 0;
    for (const char c : element) value = value * 10 + static_cast<uint64_t>(c - '0');
    if (i > 0 && value != length) {
      Error("the reply has conflicting Content-Length values");
      return false;
    }
    length = value;
  }
  // The declared length is checked before any body byte is read.
  if (length > maxBodyBytes_) {
    Error("the reply's body of " + std::to_string(length) + " bytes exceeds the limit of " +
          std::to_string(maxBodyBytes_) + " bytes");
    return false;
  }
  remaining_ = length;
  stage_ = length == 0 ? Stage::kDone : Stage::kLengthBody;
  if (length == 0) state_ = State::kDone;
  return true;
}

bool ResponseParser::HandleChunkSize(const std::string& line) {
  size_t digits = 0;
  uint64_t size = 0;
  // The check fires on a 16th digit, so at most 15 hex digits are read and the size stays below
  // 16^15.
  while (digits < line.size() && std::isxdigit(static_cast<unsigned char>(line[digits]))) {
    if (digits == 15) {
      Error("a chunk size is too large");
      return false;
    }
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[digits])));
    size = size * 16 + static_cast<uint64_t>(IsDigit(c) ? c - '0' : c - 'a' + 10);
    ++digits;
  }
  const std::string_view rest = Trim(std::string_view(line).substr(digits));
  // After the digits only blanks or a ';' extension may follow; "1a;name=x" gives 26.
  if (digits == 0 || (!rest.empty() && rest.front() != ';')) {
    Error("the reply holds a malformed chunk size");
    return false;
  }
  // The subtraction cannot wrap, because AppendBody keeps body_ within maxBodyBytes_. Each chunk
  // is checked before its data arrives.
  if (size > maxBodyBytes_ - body_.size()) {
    Error("the reply's body exceeds the limit of " + std::to_string(maxBodyBytes_) + " bytes");
    return false;
  }
  remaining_ = size;
  stage_ = size == 0 ? Stage::kTrailers : Stage::kChunkData;
  return true;
}

bool ResponseParser::AppendBody(std::string_view bytes) {
  // Appends all or nothing, so on failure body_ still holds at most maxBodyBytes_ bytes.
  if (bytes.size() > maxBodyBytes_ - body_.size()) {
    Error("the reply's body exceeds the limit of " + std::to_string(maxBodyBytes_) + " bytes");
    return false;
  }
  body_.append(bytes);
  return true;
}

}  // namespace velmora::http
