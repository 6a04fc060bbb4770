/*
 * Routes each received console request to the handler registered under its code, giving it a
 * request that bundles the connection and the shared services.
 */
#include "service/link/console/console_dispatcher.h"

#include "protocol/wire/message_codes.h"

namespace velmora::link {

void ConsoleDispatcher::Register(uint16_t code, ConsoleRequestHandler handler) {
  handlers_[code] = std::move(handler);
}

void ConsoleDispatcher::HandleConsoleMessage(ConsoleConnection& connection,
                                             const wire::ProtocolMessage& message) const {
  if (message.Kind() != wire::MSG_KIND_DATA) return;
  if (!connection.LoggedIn() && message.Code() != wire::MSG_LOGIN) return;
  const auto found = handlers_.find(message.Code());
  if (found == handlers_.end()) return;
  // The request holds only references and lives no longer than this call.
  ConsoleRequest request{message, connection, engine_, pair_, consoles_, logins_};
  found->second(request);
}

}  // namespace velmora::link
