#include "service/engine/records/notification_method.h"

namespace velmora::records {

}  // namespace velmora::records
