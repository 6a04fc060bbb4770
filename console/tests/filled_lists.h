#pragma once
// A service with items on every list the console shows, made through a logged-in console's own
// requests, and the record bytes those requests carry.

#include <cstdint>
#include <vector>

#include "platform/persist/le_writer.h"

namespace velmora::testing {
class ProviderServer;
}

namespace velmora::tessaly {
class ConsoleSheet;
}

namespace velmora::tessaly::testing {

// An item record in its list layout (the record type's own WriteFields, found by its namespace).
template <typename Fields>
std::vector<uint8_t> RecordBytes(const Fields& fields) {
  persist::LeWriter writer;
  WriteFields(writer, fields);
  return writer.Take();
}

// An item on every list the pages show, as an administrator's service has them: a web-page
// detection method (its page served by `provider` on loopback, the service's proxy), an account,
// a check of each kind, an e-mail notifier with two events chosen, and a monitored server on the
// Standby page.
void FillLists(ConsoleSheet& sheet, velmora::testing::ProviderServer& provider);

}  // namespace velmora::tessaly::testing
