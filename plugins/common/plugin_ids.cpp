/*
 * Maps an update status value to the word shown for it; any value outside the four gives an empty
 * view.
 */
#include "plugins/common/plugin_ids.h"

namespace velmora::plugins {

std::string_view UpdateStatusWord(int32_t status) {
  switch (status) {
    case kStatusUnknown: return "Unknown!";
    case kStatusOk: return "OK!";
    case kStatusError: return "Error!";
    case kStatusCritical: return "Critical!";
    default: return {};
  }
}

}  // namespace velmora::plugins
