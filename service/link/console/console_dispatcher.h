#pragma once
// The service side of the console protocol: every received message goes to the handler
// registered for its code. Only requests (kind 2) are handled, and until a session has logged in
// only wire::MSG_LOGIN; anything else is ignored without an answer.
//
// Handlers are registered per code by the request families (console_requests.h); a new family
// adds a Register function there and one call in RegisterConsoleRequests. A handler runs on the
// thread of the session that received the request; it answers through the request's Reply and
// reaches every console through its Consoles.

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "service/engine/core/console_outlet.h"
#include "service/engine/core/monitor_engine.h"
#include "service/monitor/pair/pair_role.h"
#include "service/link/console/console_connection.h"
#include "service/link/console/login_guard.h"
#include "protocol/wire/protocol_message.h"

namespace velmora::link {

struct ConsoleRequest {
  const wire::ProtocolMessage& message;
  ConsoleConnection& connection;
  engine::MonitorEngine& engine;
  pair::PairRole& pair;
  engine::ConsoleOutlet& consoles;  // every connected console
  LoginGuard& logins;               // refused logins per address

  void Reply(wire::ProtocolMessage answer) { connection.Reply(std::move(answer)); }
  void Reply(uint16_t kind, uint16_t code, std::vector<uint8_t> data = {}) {
    connection.Reply(wire::ProtocolMessage(kind, code, std::move(data)));
  }
  // The answer to a change, once the change is on disk (ConsoleConnection::ReplyOnceSaved).
  void ReplyOnceSaved(engine::ChangeTicket change, wire::ProtocolMessage answer) {
    connection.ReplyOnceSaved(std::move(answer), std::move(change));
  }
};

using ConsoleRequestHandler = std::function<void(ConsoleRequest&)>;

class ConsoleDispatcher {
 public:
  ConsoleDispatcher(engine::MonitorEngine& engine, pair::PairRole& pair, engine::ConsoleOutlet& consoles)
      : engine_(engine), pair_(pair), consoles_(consoles) {}

  // Registers the handler of one request code; a later registration replaces an earlier one.
  void Register(uint16_t code, ConsoleRequestHandler handler);

  void HandleConsoleMessage(ConsoleConnection& connection, const wire::ProtocolMessage& message) const;

  // The refused logins per address, which also decide when the next login may be checked.
  LoginGuard& Logins() const { return logins_; }

 private:
  engine::MonitorEngine& engine_;
  pair::PairRole& pair_;
  engine::ConsoleOutlet& consoles_;
  mutable LoginGuard logins_;  // locks itself
  std::unordered_map<uint16_t, ConsoleRequestHandler> handlers_;
};

}  // namespace velmora::link
