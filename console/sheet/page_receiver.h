#pragma once
// What the sheet calls on a registered page: a routed service answer (valid only during the
// call), the end of the connection, the moment every page exists, and what other pages' dialogs
// ask a page for.

#include <string>
#include <vector>

#include "console/sheet/page_entry.h"
#include "console/sheet/page_messages.h"
#include "protocol/wire/protocol_message.h"

namespace velmora::tessaly {

class PageReceiver {
 public:
  virtual void OnAnswer(PageMessage message, const wire::ProtocolMessage& answer) = 0;
  // The connection ended, or a new one begins over it: the page returns to what it shows without
  // a service. Nothing it shows, and nothing its buttons send, may come from the service that was
  // connected, so that the next one's answers fill an empty page and a Save before they come
  // stores nothing of another service.
  virtual void OnServiceDisconnected() {}
  virtual void OnPagesReady() {}
  // The entries the page offers to other pages' dialogs (the accounts; the checks marked for
  // fail-over use), in list order.
  virtual std::vector<PageEntry> Entries() const { return {}; }
  // The IP detection methods for the account dialog: name, TAB, plug-in id, LF per named method,
  // the whole ending with a zero byte; empty without methods.
  virtual std::string MethodListText() const { return {}; }
  // True while the page holds changes the administrator made and has not saved with its own
  // button: closing the console asks before they are lost.
  virtual bool HasUnsavedEdits() const { return false; }

 protected:
  ~PageReceiver() = default;
};

}  // namespace velmora::tessaly
