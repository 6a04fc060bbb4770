#pragma once
// What a page hands a dialog that asks for its entries: a copy of what the dialog needs of one
// row, so that a row deleted before the dialog reads it leaves nothing dangling.

#include <cstdint>
#include <string>

namespace velmora::tessaly {

struct PageEntry {
  // The account's name (DDNS Accounts page) or the check's host or URL (check pages).
  std::string text;
  // Check pages: the check's fail-over key and its interval in minutes.
  uint32_t failoverKey = 0;
  uint32_t intervalMinutes = 0;
};

}  // namespace velmora::tessaly
