#pragma once
// The listener thread holder of a TCP server: starts the server's Run on a thread of its own and
// stops it. A stop request sets the stop flag and makes the stop event readable, so a listener
// or a session waiting in poll() wakes at once instead of polling the flag.

#include <atomic>
#include <thread>

namespace velmora::link {

class TcpServerBase {
 public:
  TcpServerBase();
  virtual ~TcpServerBase();
  TcpServerBase(const TcpServerBase&) = delete;
  TcpServerBase& operator=(const TcpServerBase&) = delete;

  // Clears the stop flag and starts the listener thread; false when it runs already or the
  // thread cannot be made.
  bool Start();
  // Sets the stop flag and wakes every waiter; false when no listener thread was started.
  bool RequestStop();
  bool IsStopping() const { return stop_.load(); }
  // RequestStop, then waits for the listener thread to end.
  void StopAndWait();

  // Readable from the moment a stop was requested until the next Start.
  int StopEvent() const { return stopEvent_; }
  const std::atomic<bool>& StopFlag() const { return stop_; }

 protected:
  // The listener; runs on the listener thread until the stop flag is set.
  virtual int Run() = 0;

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
  int stopEvent_ = -1;
};

}  // namespace velmora::link
