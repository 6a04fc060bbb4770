#pragma once
// The request families of the console protocol, each registering its codes' handlers.

#include "service/link/console/console_dispatcher.h"

namespace velmora::link {

// Every family below.
void RegisterConsoleRequests(ConsoleDispatcher& dispatcher);

// wire::MSG_LOGIN and wire::MSG_CHANGE_PASSWORD.
void RegisterSessionRequests(ConsoleDispatcher& dispatcher);
// The proxy, the log limit, the version-check and forced-update intervals, the retry limit and
// the event mask.
void RegisterSettingsRequests(ConsoleDispatcher& dispatcher);
// The log text, and the service tasks a console may ask for: log trim and clear, the version
// check and the operating-system version; also the service's own version.
void RegisterServiceTaskRequests(ConsoleDispatcher& dispatcher);
// The high-availability mode, records, link, standby server, fail-over and fail-back.
void RegisterHaRequests(ConsoleDispatcher& dispatcher);
// Add, modify, delete, list and run of the nine item lists; the last addresses; updating every
// account.
void RegisterListRequests(ConsoleDispatcher& dispatcher);
// The service machine's interface list.
void RegisterInterfaceRequests(ConsoleDispatcher& dispatcher);

}  // namespace velmora::link
