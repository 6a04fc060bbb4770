// The service machine's network interfaces as the console's active and standby pages and the
// local-interface method's view ask for them.
#include "service/link/console/console_requests.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"
#include "plugins/common/net_interface/net_interface.h"

namespace velmora::link {

void RegisterInterfaceRequests(ConsoleDispatcher& dispatcher) {
  struct Pair {
    uint16_t request;
    uint16_t answer;
  };
  for (const Pair p :
       {Pair{wire::MSG_GET_IFLIST_ACTIVE, wire::MSG_IFLIST_ACTIVE},
        Pair{wire::MSG_GET_IFLIST_STANDBY, wire::MSG_IFLIST_STANDBY}, Pair{wire::MSG_GET_IFLIST, wire::MSG_IFLIST}}) {
    dispatcher.Register(p.request, [p](ConsoleRequest& r) {
      std::string text;
      // Nothing is answered when the table cannot be read or holds no interface.
      if (net_interface::NetInterface().ListInterfaces(text))
        r.Reply(wire::MSG_KIND_DATA, p.answer, wire::TextData(text));
    });
  }
}

}  // namespace velmora::link
