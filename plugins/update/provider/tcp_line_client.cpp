#include "plugins/update/provider/tcp_line_client.h"

#include <algorithm>

namespace velmora::provider {

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

TcpLineClient::TcpLineClient(std::string server, uint16_t port, LineLimits limits)
    : server_(std::move(server)), port_(port), limits_(limits) {}

bool TcpLineClient::Connect() {
  pending_.clear();
  socket_.SetTimeout(limits_.connectTimeout);
  return socket_.Connect(server_, port_, tls::Transport::kPlain);
}

bool TcpLineClient::ReadLine(std::string& line) {
  const auto deadline = Clock::now() + limits_.lineTimeout;
  size_t searched = 0;
  for (;;) {
    const size_t end = pending_.find('\n', searched);
    if (end != std::string::npos && end <= limits_.maxLine) {
      line.assign(pending_, 0, end);
      pending_.erase(0, end + 1);
      return true;
    }
    if (pending_.size() > limits_.maxLine) return false;  // no line feed within the maximum length
    searched = pending_.size();
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    socket_.SetTimeout(left);
    char buffer[512];
    size_t length = std::min(sizeof buffer, limits_.maxLine + 1 - pending_.size());
    if (!socket_.Read(buffer, length) || length == 0) return false;  // failed, timed out or closed
    pending_.append(buffer, length);
  }
}

bool TcpLineClient::SendAll(std::string_view bytes) {
  socket_.SetTimeout(limits_.sendTimeout);
  return socket_.Write(bytes);
}

void TcpLineClient::Close() { socket_.Close(); }

}  // namespace velmora::provider
