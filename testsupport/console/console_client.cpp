#include "testsupport/console/console_client.h"

#include "protocol/wire/message_codes.h"

namespace velmora::testing {

using Clock = std::chrono::steady_clock;

uint16_t FreeTcpPort() {
  wire::FramedSocket probe;
  if (!probe.Listen(0, "127.0.0.1", 1)) return 0;
  return probe.LocalPort();
}

bool ConsoleClient::Connect(uint16_t port, const std::string& host, const std::string& from) {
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
    socket_.Close();
    return std::nullopt;
  }
  return message;
}

std::optional<wire::ProtocolMessage> ConsoleClient::Expect(uint16_t kind, uint16_t code,
                                                           std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    auto message = Receive(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    if (!message) return std::nullopt;
    if (message->Kind() == kind && message->Code() == code) return message;
  }
  return std::nullopt;
}

bool ConsoleClient::ReceivesNothing(std::chrono::milliseconds quiet) {
  return !Receive(quiet) && !socket_.IsClosed();
}

bool ConsoleClient::WaitClosed(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::vector<uint8_t> payload;
  while (!socket_.IsClosed() && Clock::now() < deadline) {
    socket_.ReceiveFrame(payload, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
  }
  return socket_.IsClosed();
}

bool ConsoleClient::Login(const std::string& password, std::chrono::milliseconds timeout) {
  if (!Send(wire::MSG_LOGIN, std::vector<uint8_t>(password.begin(), password.end()))) return false;
  const auto answer = Receive(timeout);
  return answer && answer->Kind() == wire::MSG_KIND_ANSWER && answer->Code() == wire::MSG_LOGIN_OK;
}

}  // namespace velmora::testing
