/*
 * Hands one notification job to the notifier plug-in of its method and logs a line if the send
 * fails. A reset job only resets the plug-in bound to the job's class and sends nothing.
 */
#include "service/engine/core/notification_dispatcher.h"

#include "plugins/common/event_table.h"

namespace velmora::engine {

void NotificationDispatcher::Handle(NotificationJob& job) {
  // A reset job is checked before the code test because the purge queues it with code 0, which
  // would otherwise be dropped.
  if (job.method.jobKind == JOB_RESET) {
    plugins_.Reset(job.method.clsid);
    return;
  }
  // A job with event code 0 or without a method record sends nothing.
  if (job.code == 0 || !job.method.record) return;
  EngineContext& ctx = engine_.Context();
  // Get can return null; in that case the job is dropped without a log line.
  plugins::INotif* notifier = plugins_.Get(job.method, ctx.settings.GetProxy());
  if (!notifier) return;
  // With no detail, both parameters go to the plug-in and the log as empty strings.
  const std::string data = job.detail ? job.detail->data : std::string();
  const std::string host = job.detail ? job.detail->host : std::string();
  if (com::SUCCEEDED(notifier->DoEntryPoint(data, host, static_cast<int16_t>(job.code)))) return;
  std::string line = "Failed to send a notification for event <" + std::string(plugins::EventName(job.code)) +
                     "> with parameters: <" + data + "> and <" + host + ">. Error: ";
  com::BSTR error;
  // The error text is appended only if the plug-in can supply it; otherwise the line ends at
  // "Error: ".
  if (com::SUCCEEDED(notifier->GetErrorMessage(&error))) line += error;
  ctx.log.Write(line);
}

}  // namespace velmora::engine
