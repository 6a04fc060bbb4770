#pragma once
// A stand-in for the velmora service on the console's side of the link, for tests and benchmarks
// of the console: it listens on an ephemeral port of 127.0.0.1, takes one console at a time,
// answers its login, and hands every later request to a handler that replies with messages of
// its choice or starts a stream (a flood of generated messages sent as fast as the console reads
// them). Requests keep being read while a stream goes out, and each is recorded with how much of
// the stream had been sent before it arrived, so a test can tell whether the console still acted
// in the middle of a flood.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "protocol/wire/framed_socket.h"
#include "protocol/wire/protocol_message.h"

namespace velmora::testing {

// What a handler may do with a request.
class ServiceReplies {
 public:
  void Send(wire::ProtocolMessage message) { queued_.push_back(std::move(message)); }
  // Sends `count` messages made by `make` (called with 0, 1, ...) after what was sent before.
  void Stream(uint64_t count, std::function<wire::ProtocolMessage(uint64_t)> make) {
    streams_.push_back({count, std::move(make)});
  }

 private:
  friend class ScriptedConsoleService;
  struct StreamSpec {
    uint64_t count;
    std::function<wire::ProtocolMessage(uint64_t)> make;
  };
  std::vector<wire::ProtocolMessage> queued_;
  std::vector<StreamSpec> streams_;
};

struct ReceivedRequest {
  wire::ProtocolMessage message;
  uint64_t streamedBefore;  // stream messages queued for the socket before this request arrived
};

class ScriptedConsoleService {
 public:
  using Handler = std::function<void(const wire::ProtocolMessage& request, ServiceReplies& replies)>;

  // Logins are answered MSG_LOGIN_OK whatever their password; every other request goes to
  // `handler` (on the service's own thread).
  explicit ScriptedConsoleService(Handler handler = {});
  ~ScriptedConsoleService();
  ScriptedConsoleService(const ScriptedConsoleService&) = delete;
  ScriptedConsoleService& operator=(const ScriptedConsoleService&) = delete;

  uint16_t Port() const { return port_; }
  // Every request received so far, logins included, in order.
  std::vector<ReceivedRequest> Requests() const;
  // Stream messages queued for the socket so far (at most 64 KiB ahead of what it took), and
  // whether every stream has been sent.
  uint64_t Streamed() const { return streamed_.load(); }
  bool StreamsDone() const;
  // Drops the console's connection, as a service that dies does.
  void DropConnection();

 private:
  void Run();
  void Serve(wire::FramedSocket& connection);
  void HandleRequest(const wire::ProtocolMessage& request, wire::FramedSocket& connection);
  bool FillOutput(wire::FramedSocket& connection);

  Handler handler_;
  wire::FramedSocket listener_;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> drop_{false};
  std::atomic<uint64_t> streamed_{0};
  mutable std::mutex mutex_;
  std::vector<ReceivedRequest> requests_;
  std::deque<ServiceReplies::StreamSpec> streams_;  // the service thread's own
  uint64_t streamPosition_ = 0;                     // within the front stream
  std::atomic<bool> streaming_{false};
  std::thread thread_;
};

}  // namespace velmora::testing
