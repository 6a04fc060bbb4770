#pragma once
// A console as tests need one: it connects to a service's console port, sends requests and
// waits, with deadlines, for answers, for silence or for the connection to end.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/wire/framed_socket.h"
#include "protocol/wire/protocol_message.h"

namespace velmora::testing {

// A TCP port on 127.0.0.1 that nothing listened on a moment ago.
uint16_t FreeTcpPort();

class ConsoleClient {
 public:
  // Connects to `host`:`port`, from the local address `from` when one is given.
  bool Connect(uint16_t port, const std::string& host = "127.0.0.1", const std::string& from = {});
  void Close() { socket_.Close(); }
  bool IsClosed() const { return socket_.IsClosed(); }

  bool Send(const wire::ProtocolMessage& message);
  // A request (kind 2) with optional data.
  bool Send(uint16_t code, std::vector<uint8_t> data = {});

  // The next message, or nullopt when none arrived in time or the connection ended.
  std::optional<wire::ProtocolMessage> Receive(
      std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // The next message of this kind and code; messages of others are skipped.
  std::optional<wire::ProtocolMessage> Expect(
      uint16_t kind, uint16_t code, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Sends every request without waiting for answers, reading what the service sends meanwhile so
  // that neither side blocks the other however many there are (as a console sends a burst).
  // Returns the messages received, in order, once `count` have arrived, the time ran out or the
  // connection ended.
  std::vector<wire::ProtocolMessage> SendAll(const std::vector<wire::ProtocolMessage>& requests, size_t count,
                                             std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // True when nothing arrives for `quiet` and the connection stays open.
  bool ReceivesNothing(std::chrono::milliseconds quiet);
  // True when the service ends the connection within `timeout` (messages before that are
  // dropped).
  bool WaitClosed(std::chrono::milliseconds timeout = std::chrono::seconds(5));

  // Sends MSG_LOGIN; true when the answer is MSG_LOGIN_OK within `timeout`.
  bool Login(const std::string& password, std::chrono::milliseconds timeout = std::chrono::seconds(5));

 private:
  wire::FramedSocket socket_;
};

}  // namespace velmora::testing
