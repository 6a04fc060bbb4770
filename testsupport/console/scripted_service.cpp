/*
 * A service thread, started in the constructor, accepts one console at a time and serves it until
 * the connection closes, DropConnection is called or the service is destroyed. Each request is
 * recorded under mutex_ and answered through a ServiceReplies. Stream specs from the handler are
 * queued and fed to the socket by FillOutput, between reads of further requests. Other threads see
 * only the atomics and the records kept under the mutex.
 */
#include "testsupport/console/scripted_service.h"

#include <poll.h>

#include "protocol/wire/message_codes.h"

namespace velmora::testing {

namespace {

// How much the service keeps queued for the socket while it streams: enough to keep the console
// busy, little enough that a request is read soon after it arrives.
constexpr size_t kStreamQueueBytes = 64 * 1024;
// Every poll waits at most this long, which bounds how late stop_ and drop_ are noticed.
constexpr int kPollMs = 20;

}  // namespace

ScriptedConsoleService::ScriptedConsoleService(Handler handler) : handler_(std::move(handler)) {
  // If listening fails, port_ stays 0.
  if (listener_.Listen(0, "127.0.0.1", 4)) port_ = listener_.LocalPort();
  thread_ = std::thread([this] { Run(); });
}

ScriptedConsoleService::~ScriptedConsoleService() {
  // The thread sees stop_ within one poll interval; it is joined before any member it uses is
  // destroyed.
  stop_ = true;
  thread_.join();
}

std::vector<ReceivedRequest> ScriptedConsoleService::Requests() const {
  const std::lock_guard lock(mutex_);
  // Returns a copy made under the lock, since the service thread appends to the list meanwhile.
  return requests_;
}

bool ScriptedConsoleService::StreamsDone() const { return !streaming_.load(); }

void ScriptedConsoleService::DropConnection() { drop_ = true; }

void ScriptedConsoleService::Run() {
  while (!stop_) {
    pollfd waiting{listener_.Handle(), POLLIN, 0};
    if (::poll(&waiting, 1, kPollMs) <= 0) continue;
    const int handle = listener_.Accept(nullptr);
    if (handle < 0) continue;
    wire::FramedSocket connection;
    connection.Attach(handle);
    // drop_ is cleared for each new console, so a DropConnection made while no console is
    // connected has no effect on the next one.
    drop_ = false;
    Serve(connection);
  }
}

void ScriptedConsoleService::Serve(wire::FramedSocket& connection) {
  while (!stop_ && !drop_ && !connection.IsClosed()) {
    // Each pass tops up and flushes the output, polls, then reads every complete frame that is
    // available.
    if (!FillOutput(connection)) return;
    const short events = static_cast<short>(POLLIN | (connection.PendingOutput() > 0 ? POLLOUT : 0));
    pollfd ready{connection.Handle(), events, 0};
    if (::poll(&ready, 1, kPollMs) < 0) return;
    std::vector<uint8_t> payload;
    while (connection.ReceiveFrame(payload)) {
      wire::ProtocolMessage request;
      // A frame that is not a valid message ends the serving of this console.
      if (!request.Read(payload)) return;
      HandleRequest(request, connection);
    }
  }
  connection.Close();
}

void ScriptedConsoleService::HandleRequest(const wire::ProtocolMessage& request, wire::FramedSocket& connection) {
  {
    const std::lock_guard lock(mutex_);
    // Records streamed_ as the request arrives; for example, a request read after 300 stream
    // messages were queued records 300.
    requests_.push_back({request, streamed_.load()});
  }
  ServiceReplies replies;
  if (request.Code() == wire::MSG_LOGIN) {
    // Logins are answered here and never reach the handler.
    replies.Send(wire::ProtocolMessage(wire::MSG_KIND_ANSWER, wire::MSG_LOGIN_OK));
  } else if (handler_) {
    handler_(request, replies);
  }
  // Direct replies are queued now, ahead of stream messages not yet queued, because FillOutput
  // adds stream frames later.
  for (const wire::ProtocolMessage& message : replies.queued_) connection.QueueFrame(message.Serialise());
  for (auto& stream : replies.streams_) {
    // Streams with a count of 0 are left out, because the front stream's position would never
    // equal 0 and it would never be popped.
    if (stream.count > 0) streams_.push_back(std::move(stream));
  }
  streaming_ = !streams_.empty();
}

// Tops up what waits for the socket from the streams, then hands the socket what it takes.
bool ScriptedConsoleService::FillOutput(wire::FramedSocket& connection) {
  while (!streams_.empty() && connection.PendingOutput() < kStreamQueueBytes) {
    ServiceReplies::StreamSpec& stream = streams_.front();
    // `make` gets the position within its own stream, from 0 to count - 1.
    connection.QueueFrame(stream.make(streamPosition_).Serialise());
    ++streamed_;
    // For example, with a count of 3, positions 0, 1 and 2 are sent; then the stream is popped and
    // the position goes back to 0.
    if (++streamPosition_ == stream.count) {
      streams_.pop_front();
      streamPosition_ = 0;
    }
  }
  const bool flushed = connection.Flush();
  // streaming_ stays true until the queued bytes have also been handed to the socket, so
  // StreamsDone means every stream frame left the queue.
  streaming_ = !streams_.empty() || connection.PendingOutput() > 0;
  return flushed;
}

}  // namespace velmora::testing
