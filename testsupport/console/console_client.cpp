/*
 * Drives a framed TCP connection to a service's console port for tests: each ProtocolMessage
 * becomes one frame, and each frame received is parsed back into one. A frame that does not parse
 * closes the socket. Receive underlies Expect, ReceivesNothing and Login, each bounded by a
 * deadline. SendAll instead mixes queued sending with receiving over poll, so a large burst can go
 * out while answers come back.
 */
#include "testsupport/console/console_client.h"

#include <poll.h>

#include "protocol/wire/message_codes.h"

namespace velmora::testing {

using Clock = std::chrono::steady_clock;

uint16_t FreeTcpPort() {
  wire::FramedSocket probe;
  // Listens on port 0 so that the system picks the port; returns 0 when listening fails.
  if (!probe.Listen(0, "127.0.0.1", 1)) return 0;
  return probe.LocalPort();
}

bool ConsoleClient::Connect(uint16_t port, const std::string& host, const std::string& from) {
  // An empty `from` leaves the choice of local address to the system.
  return from.empty() ? socket_.Connect(port, host) : socket_.ConnectFrom(from, port, host);
}

bool ConsoleClient::Send(const wire::ProtocolMessage& message) {
  return socket_.SendFrame(message.Serialise());
}

bool ConsoleClient::Send(uint16_t code, std::vector<uint8_t> data) {
  return Send(wire::ProtocolMessage(wire::MSG_KIND_DATA, code, std::move(data)));
}

std::optional<wire::ProtocolMessage> ConsoleClient::Receive(std::chrono::milliseconds timeout) {
  std::vector<uint8_t> payload;
  if (!socket_.ReceiveFrame(payload, timeout)) return std::nullopt;
  wire::ProtocolMessage message;
  if (!message.Read(payload)) {
    // A frame that is not a valid message closes the connection, so IsClosed reports it
    // afterwards.
    socket_.Close();
    return std::nullopt;
  }
  return message;
}

std::optional<wire::ProtocolMessage> ConsoleClient::Expect(uint16_t kind, uint16_t code,
                                                           std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Messages of other kinds or codes are dropped; a nullopt from Receive (time-out or closed
  // connection) ends the search at once.
  while (Clock::now() < deadline) {
    // Each Receive gets only the time that is left; for example, with a 5 s timeout and 1.2 s
    // spent on skipped messages, it gets 3.8 s.
    auto message = Receive(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    if (!message) return std::nullopt;
    if (message->Kind() == kind && message->Code() == code) return message;
  }
  return std::nullopt;
}

std::vector<wire::ProtocolMessage> ConsoleClient::SendAll(const std::vector<wire::ProtocolMessage>& requests,
                                                          size_t count, std::chrono::milliseconds timeout) {
  // Frames are queued a few at a time, so the socket's own buffer stays small.
  constexpr size_t kQueuedBytes = 64 * 1024;
  const auto deadline = Clock::now() + timeout;
  std::vector<wire::ProtocolMessage> received;
  std::vector<uint8_t> payload;
  size_t next = 0;
  while (received.size() < count && !socket_.IsClosed()) {
    // New frames are queued only while less than 64 KiB waits; for example, 1000 requests of 1 KiB
    // go out in batches of about 64 as the service reads them.
    while (next < requests.size() && socket_.PendingOutput() < kQueuedBytes) {
      socket_.QueueFrame(requests[next++].Serialise());
    }
    if (!socket_.Flush()) break;
    // Takes frames until `count` is reached or ReceiveFrame returns false, then goes on to poll.
    while (received.size() < count && socket_.ReceiveFrame(payload)) {
      wire::ProtocolMessage message;
      if (!message.Read(payload)) {
        socket_.Close();
        return received;
      }
      received.push_back(std::move(message));
    }
    if (received.size() >= count || socket_.IsClosed()) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    // POLLOUT is asked for only while there is something to send; otherwise poll would return at
    // once for a writable socket and the loop would spin.
    const bool sending = socket_.PendingOutput() > 0 || next < requests.size();
    pollfd p{socket_.Handle(), static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
    ::poll(&p, 1, static_cast<int>(left.count()));
  }
  return received;
}

bool ConsoleClient::ReceivesNothing(std::chrono::milliseconds quiet) {
  // Both tests are needed, because a closed connection also makes Receive return nullopt.
  return !Receive(quiet) && !socket_.IsClosed();
}

bool ConsoleClient::WaitClosed(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::vector<uint8_t> payload;
  while (!socket_.IsClosed() && Clock::now() < deadline) {
    // The frames read are thrown away; the loop only waits for the socket to report that it is
    // closed.
    socket_.ReceiveFrame(payload, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
  }
  return socket_.IsClosed();
}

bool ConsoleClient::Login(const std::string& password, std::chrono::milliseconds timeout) {
  // The password goes out as its raw bytes, with no terminator.
  if (!Send(wire::MSG_LOGIN, std::vector<uint8_t>(password.begin(), password.end()))) return false;
  const auto answer = Receive(timeout);
  // Only the very next message counts; any other message arriving first makes the login fail.
  return answer && answer->Kind() == wire::MSG_KIND_ANSWER && answer->Code() == wire::MSG_LOGIN_OK;
}

}  // namespace velmora::testing
