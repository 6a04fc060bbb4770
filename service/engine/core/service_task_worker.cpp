#include "service/engine/core/service_task_worker.h"

#include "platform/persist/le_writer.h"
#include "plugins/common/event_table.h"
#include "platform/osversion/os_version.h"
#include "protocol/wire/message_codes.h"

namespace velmora::engine {

void ServiceTaskWorker::Handle(ServiceTask& task) {
  switch (task.type) {
    case TASK_LOG_TRIM:
    case TASK_LOG_CLEAR:
      LogUpkeep(task);
      break;
    case TASK_VERSION_CHECK:
      CheckVersion(task);
      break;
    case TASK_OS_VERSION:
      ReportOsVersion(task);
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
    outlet->SendTo(task.requester, wire::MSG_KIND_DATA, wire::MSG_LOG_SIZE, size.Take());
  } else {
    outlet->SendToAll(wire::MSG_KIND_DATA, wire::MSG_LOG_SIZE, size.Take());
  }
}

// The console that asked learns what came of its check: no version server configured, a check
// that failed, or whether a newer version is published. Neither of the first two counts as
// current: the console is never told a version is current when it could not be learned.
void ServiceTaskWorker::CheckVersion(const ServiceTask& task) {
  ConsoleOutlet* outlet = engine_.Outlet();
  const auto answer = [&](uint16_t code) {
    if (outlet && task.requester) outlet->SendTo(task.requester, wire::MSG_KIND_ANSWER, code, {});
  };
  const std::string host = VersionCheck::ConfiguredHost();
  if (host.empty()) {
    answer(wire::MSG_VERSION_NOT_CONFIGURED);
    return;
  }
  const auto published = VersionCheck::Run(host, engine_.Context().settings.GetProxy(), fetch_);
  if (!published) {
    answer(wire::MSG_VERSION_CHECK_FAILED);
    return;
  }
  const bool newer = VersionCheck::IsNewer(*published);
  answer(newer ? wire::MSG_VERSION_NEWER : wire::MSG_VERSION_CURRENT);
  if (newer) engine_.PostEvent(plugins::EVG_VERSION, plugins::EVT_NEW_VERSION_AVAILABLE, std::nullopt);
}

void ServiceTaskWorker::ReportOsVersion(const ServiceTask& task) {
  const auto os = osversion::ReadOsVersion();
  if (!os) return;
  if (osKind_) osKind_->AddBits(kOsRemovesAddressByContext);
  ConsoleOutlet* outlet = engine_.Outlet();
  if (outlet && task.requester) {
    outlet->SendTo(task.requester, wire::MSG_KIND_DATA, wire::MSG_OS_VERSION, osversion::PackOsVersion(*os));
  }
}

}  // namespace velmora::engine
