#include "service/engine/records/notification_method.h"

namespace velmora::engine {

}  // namespace velmora::engine
