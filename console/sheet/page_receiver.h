#pragma once
// What the sheet calls on a registered page: a routed service answer (valid only during the
// call), the end of the connection, the moment every page exists, and the entries a dialog asks
// a page for.

#include <vector>

#include "console/sheet/page_entry.h"
#include "console/sheet/page_messages.h"
#include "protocol/wire/protocol_message.h"

namespace velmora::tessaly {

class PageReceiver {
 public:
  virtual void OnAnswer(PageMessage message, const link::ProtocolMessage& answer) = 0;
  // The page forgets what it shows of the service.
  virtual void OnServiceDisconnected() {}
  virtual void OnPagesReady() {}
  // The entries the page offers to other pages' dialogs (the accounts; the checks marked for
  // fail-over use), in list order.
  virtual std::vector<PageEntry> Entries() const { return {}; }

 protected:
  ~PageReceiver() = default;
};

}  // namespace velmora::tessaly
