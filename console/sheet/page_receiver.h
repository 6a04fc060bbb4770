#pragma once
// What the sheet calls on a registered page: a routed service answer (valid only during the
// call), the end of the connection, and the moment every page exists.

#include "console/sheet/page_messages.h"
#include "service/link/wire/protocol_message.h"

namespace velmora::tessaly {

class PageReceiver {
 public:
  virtual void OnAnswer(PageMessage message, const link::ProtocolMessage& answer) = 0;
  // The page forgets what it shows of the service.
  virtual void OnServiceDisconnected() {}
  virtual void OnPagesReady() {}

 protected:
  ~PageReceiver() = default;
};

}  // namespace velmora::tessaly
