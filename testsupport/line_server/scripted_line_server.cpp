/*
 * Runs one thread that accepts clients one at a time, plays the whole script on each and closes
 * each connection afterwards. A self-pipe lets Stop wake every blocking wait: each poll also
 * watches its read end, and the byte Stop writes is never read, so from then on every wait returns
 * Stopped and every stalled send fails, letting the thread finish and be joined. Received lines
 * and problems are appended under a mutex that the accessors take to copy them out, and done_ with
 * its condition variable tells WaitDone the thread has finished.
 */
#include "testsupport/line_server/scripted_line_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace velmora::testing {

namespace {

using Clock = std::chrono::steady_clock;

bool Matches(const std::string& pattern, const std::string& line) {
  // A trailing "*" turns the check into a prefix match through rfind at position 0. Example:
  // "250*" accepts "250 OK" and "250-SIZE"; "*" alone leaves an empty prefix, which every line
  // starts with.
  if (!pattern.empty() && pattern.back() == '*') return line.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0;
  return line == pattern;
}

}  // namespace

LineStep LineStep::Send(std::string bytes) { return {Kind::Send, std::move(bytes), {}}; }
LineStep LineStep::ExpectLine(std::string pattern) { return {Kind::ExpectLine, std::move(pattern), {}}; }
LineStep LineStep::ReadUntil(std::string terminator) { return {Kind::ReadUntil, std::move(terminator), {}}; }
LineStep LineStep::Pause(std::chrono::milliseconds duration) { return {Kind::Pause, {}, duration}; }
LineStep LineStep::StopReading(std::chrono::milliseconds duration) { return {Kind::StopReading, {}, duration}; }
LineStep LineStep::ExpectClose() { return {Kind::ExpectClose, {}, {}}; }
LineStep LineStep::ReadToClose() { return {Kind::ReadToClose, {}, {}}; }

ScriptedLineServer::ScriptedLineServer(std::vector<LineStep> script, LineServerOptions options)
    : script_(std::move(script)), options_(options) {
  // Any failed setup step leaves port_ at 0 and starts no thread; Stop and the destructor check
  // the descriptors and joinability before using them.
  if (::pipe2(wake_, O_CLOEXEC) != 0) return;
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return;
  if (options_.receiveBuffer > 0) {
    // Set on the listener so that the accepted socket starts with a small window.
    ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &options_.receiveBuffer, sizeof options_.receiveBuffer);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 4) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Run(); });
}

ScriptedLineServer::~ScriptedLineServer() {
  Stop();
  for (const int fd : {listener_, wake_[0], wake_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

void ScriptedLineServer::Stop() {
  if (wake_[1] >= 0) {
    const char stop = 's';
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &stop, 1);
  }
  if (thread_.joinable()) thread_.join();
}

ScriptedLineServer::Wait ScriptedLineServer::WaitReadable(int fd, Clock::time_point deadline) {
  for (;;) {
    // Rounding the remainder up means a deadline under a millisecond away still polls for 1 ms
    // rather than timing out early; a remainder of zero or less times out.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return Wait::TimedOut;
    pollfd fds[2] = {{wake_[0], POLLIN, 0}, {fd, POLLIN, 0}};
    // With fd -1 only the wake pipe is polled, which makes the call a sleep until the deadline
    // that a stop can cut short.
    const int n = ::poll(fds, fd >= 0 ? 2 : 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    // The stop is checked before readiness of fd, so it wins when both are set; a poll error also
    // counts as stopped.
    if (n < 0 || (fds[0].revents & POLLIN)) return Wait::Stopped;
    if (n > 0) return Wait::Ready;
  }
}

bool ScriptedLineServer::WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_DONTWAIT keeps a full socket buffer from blocking here, so it falls through to the poll
    // below; MSG_NOSIGNAL makes a vanished client an error instead of SIGPIPE.
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    // A client that does not read must not keep the server from stopping.
    pollfd fds[2] = {{wake_[0], POLLIN, 0}, {fd, POLLOUT, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return false;
    if (fds[0].revents & POLLIN) return false;
  }
  return true;
}

void ScriptedLineServer::Record(std::string line) {
  std::lock_guard lock(mutex_);
  received_.push_back(std::move(line));
}

void ScriptedLineServer::Problem(std::string text) {
  std::lock_guard lock(mutex_);
  problems_.push_back(std::move(text));
}

void ScriptedLineServer::Run() {
  for (int index = 0; index < options_.connections; ++index) {
    // An hour is in practice an unbounded wait for the next client; a stop or a poll error ends it
    // sooner.
    if (WaitReadable(listener_, Clock::now() + std::chrono::hours(1)) != Wait::Ready) break;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
      Problem("accept failed");
      break;
    }
    // Clients are served strictly in turn; a later client waits in the listen backlog until this
    // script ends.
    Play(connection, index);
    ::close(connection);
  }
  // Set however the loop ended, including a stop or a failed accept, so WaitDone returns true in
  // those cases too.
  std::lock_guard lock(mutex_);
  done_ = true;
  doneChanged_.notify_all();
}

void ScriptedLineServer::Play(int connection, int index) {
  std::string pending;  // read but not yet taken by a step
  // Reads more into `pending`: Ready with new bytes, TimedOut, Stopped, or (closed) Ready with none.
  const auto readMore = [&](Clock::time_point deadline, bool& closed) {
    closed = false;
    for (;;) {
      const Wait wait = WaitReadable(connection, deadline);
      if (wait != Wait::Ready) return wait;
      char buffer[4096];
      const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      // An orderly close (0) and a failed recv are both treated as the client closing.
      if (n <= 0) {
        closed = true;
      } else {
        pending.append(buffer, static_cast<size_t>(n));
      }
      return Wait::Ready;
    }
  };
  for (size_t stepIndex = 0; stepIndex < script_.size(); ++stepIndex) {
    const LineStep& step = script_[stepIndex];
    const std::string where = "connection " + std::to_string(index) + " step " + std::to_string(stepIndex) + ": ";
    switch (step.kind) {
      case LineStep::Kind::Send:
        if (!WriteAll(connection, step.text)) {
          Problem(where + "could not send");
          return;
        }
        break;
      case LineStep::Kind::ExpectLine:
      case LineStep::Kind::ReadUntil: {
        const bool isLine = step.kind == LineStep::Kind::ExpectLine;
        const std::string terminator = isLine ? "\n" : step.text;
        const auto deadline = Clock::now() + options_.readLimit;
        size_t end;
        while ((end = pending.find(terminator)) == std::string::npos) {
          bool closed = false;
          const Wait wait = readMore(deadline, closed);
          if (wait == Wait::Stopped) return;
          if (wait == Wait::TimedOut || closed) {
            Problem(where + (isLine ? "no line matching " + step.text : std::string("no terminated block")) +
                    (closed ? ": the client closed" : ": the client went quiet") +
                    (pending.empty() ? "" : " after sending " + pending));
            return;
          }
        }
        std::string line = pending.substr(0, end);
        // Only up to the terminator is consumed; bytes that came in the same read stay pending for
        // the next step. Example: with pending "EHLO a\r\nQUIT\r\n", ExpectLine("EHLO*") takes
        // "EHLO a" after dropping the "\r" and leaves "QUIT\r\n".
        pending.erase(0, end + terminator.size());
        if (isLine) {
          if (!line.empty() && line.back() == '\r') line.pop_back();
          // A mismatch is recorded but the script goes on, and the line is still kept in Received.
          if (!Matches(step.text, line)) Problem(where + "expected " + step.text + ", got " + line);
        }
        Record(std::move(line));
        break;
      }
      case LineStep::Kind::Pause:
      case LineStep::Kind::StopReading:
        // Pause and StopReading act alike here: neither reads, so what the client sends piles up
        // in the socket until a later read step.
        if (WaitReadable(-1, Clock::now() + step.duration) == Wait::Stopped) return;
        break;
      case LineStep::Kind::ExpectClose:
      case LineStep::Kind::ReadToClose: {
        const bool keep = step.kind == LineStep::Kind::ReadToClose;
        const auto deadline = Clock::now() + options_.readLimit;
        bool closed = false;
        // ExpectClose stops at the first pending byte or the close; ReadToClose reads on until the
        // close, within the one read limit.
        while ((keep || pending.empty()) && !closed) {
          const Wait wait = readMore(deadline, closed);
          if (wait == Wait::Stopped) return;
          if (wait == Wait::TimedOut) {
            Problem(where + "the client did not close");
            return;
          }
        }
        if (keep) {
          Record(std::move(pending));
        } else if (!pending.empty()) {
          Problem(where + "expected the client to close, got " + pending);
        }
        // Both close steps end the script for this connection, so any steps after them are never
        // played.
        return;
      }
    }
  }
}

bool ScriptedLineServer::WaitDone(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return doneChanged_.wait_for(lock, timeout, [this] { return done_; });
}

std::vector<std::string> ScriptedLineServer::Received() {
  std::lock_guard lock(mutex_);
  return received_;
}

std::vector<std::string> ScriptedLineServer::Problems() {
  std::lock_guard lock(mutex_);
  return problems_;
}

}  // namespace velmora::testing
