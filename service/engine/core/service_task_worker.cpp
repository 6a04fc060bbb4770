#include "service/engine/core/service_task_worker.h"

#include "platform/persist/le_writer.h"
#include "service/link/wire/message_codes.h"

namespace velmora::engine {

void ServiceTaskWorker::Handle(ServiceTask& task) {
  switch (task.type) {
    case TASK_LOG_TRIM:
    case TASK_LOG_CLEAR:
      LogUpkeep(task);
      break;
    default:
      break;  // unknown types are dropped
  }
}

void ServiceTaskWorker::LogUpkeep(const ServiceTask& task) {
  ServiceLog& log = engine_.Context().log;
  if (task.type == TASK_LOG_CLEAR) {
    log.Clear();
  } else {
    log.Trim();
  }
  persist::LeWriter size;
  size.WriteU32(static_cast<uint32_t>(log.GetSize()));
  ConsoleOutlet* outlet = engine_.Outlet();
  if (!outlet) return;
  if (task.requester) {
    outlet->SendTo(task.requester, kMessageKindData, link::MSG_LOG_SIZE, size.Take());
  } else {
    outlet->SendToAll(kMessageKindData, link::MSG_LOG_SIZE, size.Take());
  }
}

}  // namespace velmora::engine
