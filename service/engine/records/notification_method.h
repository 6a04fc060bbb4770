#pragma once
// A method of list 9 that passes events on through a notifier plug-in. Its plug-in id is also its
// identifier.

#include <cstdint>

#include "protocol/records/notification_method_fields.h"
#include "service/engine/records/plugin_item_record.h"

namespace velmora::engine {

class NotificationMethod : public MethodRecord<records::NotificationMethodFields> {
 public:
  explicit NotificationMethod(Fields fields = {}) : MethodRecord(std::move(fields)) {}
};

}  // namespace velmora::engine
