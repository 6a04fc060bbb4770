#pragma once
// A console connection as the request handlers see it: who it is, whether it has logged in, and
// how to answer it. Answers are queued and sent by the connection's own thread.

#include <cstdint>
#include <functional>
#include <string>

#include "protocol/wire/change_not_saved.h"
#include "protocol/wire/protocol_message.h"
#include "service/engine/core/change_ticket.h"

namespace velmora::link {

class ConsoleConnection {
 public:
  virtual ~ConsoleConnection() = default;
  // The session's identifier: a counter value, never 0.
  virtual uint32_t SessionId() const = 0;
  virtual bool LoggedIn() const = 0;
  virtual void SetLoggedIn(bool loggedIn) = 0;
  // Queues one answer for this connection.
  virtual void Reply(wire::ProtocolMessage message) = 0;
  // Queues the answer to a change, to leave once the change is on disk; a change taken back is
  // answered with MSG_CHANGE_NOT_SAVED instead, naming the request (the answer's code) and why.
  // Either keeps its place among the other answers. Here the change is written at once; a session gathers the requests that arrived
  // together and writes their changes once.
  virtual void ReplyOnceSaved(wire::ProtocolMessage message, engine::ChangeTicket change) {
    Reply(change.Save() ? std::move(message) : wire::ChangeNotSavedAnswer(message.Code(), change.FailureReason()));
  }
  // Ends the connection once every answer queued so far has been sent; nothing it sends after
  // this is read.
  virtual void CloseAfterReplies() = 0;
  // The console's IPv4 address as text (empty when unknown).
  virtual std::string PeerAddress() const { return {}; }
};

// What a connection does with every message it receives.
using ConsoleMessageHandler = std::function<void(ConsoleConnection&, const wire::ProtocolMessage&)>;

}  // namespace velmora::link
