/*
 * Holds one blocking TCP connection and hands over lines read from it. Received bytes collect in
 * pending_ until a line feed arrives. NextLine either takes the line out, or, past maxLine, drops
 * the bytes until the line ends. ReadLine skips over-long lines within one deadline, and PassLine
 * drops one line of any length. Connect must come first, and it clears bytes left over from an
 * earlier connection.
 */
#include "plugins/update/provider/tcp_line_client.h"

#include <algorithm>

namespace velmora::provider {

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

TcpLineClient::TcpLineClient(std::string server, uint16_t port, LineLimits limits)
    : server_(std::move(server)), port_(port), limits_(limits) {}

bool TcpLineClient::Connect() {
  // Bytes left from an earlier connection must not begin the first line of this one.
  pending_.clear();
  socket_.SetTimeout(limits_.connectTimeout);
  return socket_.Connect(server_, port_, tls::Transport::kPlain);
}

TcpLineClient::LineEnd TcpLineClient::NextLine(std::string& line, Clock::time_point deadline) {
  bool overlong = false;  // passing over a line beyond the maximum length: its bytes are dropped
  size_t searched = 0;
  for (;;) {
    // Only newly appended bytes are searched again, since the older ones held no line feed.
    const size_t end = pending_.find('\n', searched);
    if (end != std::string::npos) {
      // The line ends before the line feed; a carriage return before it stays in the line.
      if (!overlong) line.assign(pending_, 0, end);
      pending_.erase(0, end + 1);
      return overlong ? LineEnd::kOverlong : LineEnd::kLine;
    }
    if (pending_.size() > limits_.maxLine) {  // no line feed within the maximum length
      if (limits_.overlongLineFails) return LineEnd::kFailed;
      overlong = true;
    }
    // Dropping the bytes of an over-long line keeps pending_ within maxLine + 1 bytes; searched
    // then restarts at 0.
    if (overlong) pending_.clear();
    searched = pending_.size();
    // Rounding up keeps a remaining fraction of a millisecond from becoming a zero time-out.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return LineEnd::kFailed;
    socket_.SetTimeout(left);
    char buffer[512];
    // Reads never take pending_ past maxLine + 1 bytes. With maxLine 511 and 500 bytes pending, at
    // most 12 bytes are read.
    size_t length = std::min(sizeof buffer, limits_.maxLine + 1 - pending_.size());
    // Read sets length to the bytes received; zero means the peer closed the connection.
    if (!socket_.Read(buffer, length) || length == 0) return LineEnd::kFailed;  // failed, timed out or closed
    pending_.append(buffer, length);
  }
}

bool TcpLineClient::ReadLine(std::string& line) {
  // One deadline covers the wanted line and every over-long line skipped before it.
  const auto deadline = Clock::now() + limits_.lineTimeout;
  for (;;) {
    switch (NextLine(line, deadline)) {
      case LineEnd::kLine:
        return true;
      case LineEnd::kOverlong:
        continue;  // never a reply line: go on with the next one
      case LineEnd::kFailed:
        return false;
    }
  }
}

bool TcpLineClient::PassLine() {
  std::string ignored;
  // An over-long line also counts as passed; only a failure, or overlongLineFails, makes this
  // false.
  return NextLine(ignored, Clock::now() + limits_.lineTimeout) != LineEnd::kFailed;
}

bool TcpLineClient::SendAll(std::string_view bytes) {
  socket_.SetTimeout(limits_.sendTimeout);
  return socket_.Write(bytes);
}

void TcpLineClient::Close() { socket_.Close(); }

}  // namespace velmora::provider
