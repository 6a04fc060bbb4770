#pragma once
// A loopback server for line-protocol clients that plays a script: it sends scripted bytes (a
// greeting, replies, replies split across delayed writes), reads and checks the client's lines,
// collects blocks such as mail data, and can stall (stop reading) or close. It listens on an
// ephemeral port of 127.0.0.1 and plays the script once for each of the first `connections`
// clients, one after the other. What the client sent is kept in order; every departure from the
// script is kept as a problem text for the test to assert on.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::testing {

struct LineStep {
  enum class Kind { Send, ExpectLine, ReadUntil, Pause, StopReading, ExpectClose, ReadToClose };
  Kind kind = Kind::Send;
  std::string text;
  std::chrono::milliseconds duration{0};

  // Writes `bytes` as they stand, in one write.
  static LineStep Send(std::string bytes);
  // Reads one line (its CR LF is not kept) and checks it: equal to `pattern`, or beginning with
  // what precedes a final "*"; "*" alone accepts any line.
  static LineStep ExpectLine(std::string pattern);
  // Reads up to and including `terminator`; the block is kept without it.
  static LineStep ReadUntil(std::string terminator);
  static LineStep Pause(std::chrono::milliseconds duration);
  // Reads nothing more and keeps the connection open for `duration` (or until the server stops).
  static LineStep StopReading(std::chrono::milliseconds duration);
  // Expects the client to close the connection without sending anything more.
  static LineStep ExpectClose();
  // Reads whatever the client sends until it closes the connection; the block is kept.
  static LineStep ReadToClose();
};

struct LineServerOptions {
  int connections = 1;
  int receiveBuffer = 0;  // SO_RCVBUF of the accepted connections; 0 leaves the system's size
  std::chrono::milliseconds readLimit{10000};  // how long a read step waits for the client
};

class ScriptedLineServer {
 public:
  explicit ScriptedLineServer(std::vector<LineStep> script, LineServerOptions options = {});
  ~ScriptedLineServer();
  ScriptedLineServer(const ScriptedLineServer&) = delete;
  ScriptedLineServer& operator=(const ScriptedLineServer&) = delete;

  uint16_t port() const { return port_; }

  // Waits until the script has been played for every connection; false when `timeout` passed.
  bool WaitDone(std::chrono::milliseconds timeout);
  // Ends the script where it stands (a stall, a wait for a client) and closes the connection.
  void Stop();
  // The lines and blocks read so far, in order, over all connections.
  std::vector<std::string> Received();
  // Departures from the script ("step 3: expected ..., got ..."); empty when it went as written.
  std::vector<std::string> Problems();

 private:
  enum class Wait { Ready, TimedOut, Stopped };

  void Run();
  void Play(int connection, int index);
  // Waits until `fd` is readable (or, for -1, only for the deadline or the stop).
  Wait WaitReadable(int fd, std::chrono::steady_clock::time_point deadline);
  bool WriteAll(int fd, const std::string& bytes);  // false when the send failed or the server stops
  void Record(std::string line);
  void Problem(std::string text);

  std::vector<LineStep> script_;
  LineServerOptions options_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};  // written to when the server stops
  uint16_t port_ = 0;
  std::mutex mutex_;
  std::condition_variable doneChanged_;
  bool done_ = false;
  std::vector<std::string> received_;
  std::vector<std::string> problems_;
  std::thread thread_;
};

}  // namespace velmora::testing
