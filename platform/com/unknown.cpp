/*
 * One atomic counter per module image, starting at zero.
 */
#include "platform/com/unknown.h"

namespace velmora::com {

std::atomic<long>& ModuleObjectCount() {
  static std::atomic<long> count{0};
  return count;
}

}  // namespace velmora::com
