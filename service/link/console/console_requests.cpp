/*
 * Registers every request family on one dispatcher; a code registered by two families keeps the
 * later family's handler.
 */
#include "service/link/console/console_requests.h"

namespace velmora::link {

void RegisterConsoleRequests(ConsoleDispatcher& dispatcher) {
  RegisterSessionRequests(dispatcher);
  RegisterSettingsRequests(dispatcher);
  RegisterServiceTaskRequests(dispatcher);
  RegisterHaRequests(dispatcher);
  RegisterListRequests(dispatcher);
  RegisterInterfaceRequests(dispatcher);
}

}  // namespace velmora::link
