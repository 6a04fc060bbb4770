// The log, the service's version and the requests that queue a service task. A task answers the
// session that asked when it has run, if that session is still connected.
#include "service/engine/core/jobs.h"
#include "service/engine/core/service_version.h"
#include "service/link/console/console_requests.h"
#include "protocol/wire/link_frame.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"

namespace velmora::link {

namespace {

struct TaskRequest {
  uint16_t code;
  uint32_t task;
};

constexpr TaskRequest kTaskRequests[] = {
    {wire::MSG_TRIM_LOG, engine::TASK_LOG_TRIM},
    {wire::MSG_CLEAR_LOG, engine::TASK_LOG_CLEAR},
    {wire::MSG_CHECK_VERSION, engine::TASK_VERSION_CHECK},
    {wire::MSG_GET_OS_VERSION, engine::TASK_OS_VERSION},
};

// The whole log with single line feeds. A log that cannot be read, and one too long for a frame,
// is answered as unavailable.
void GetLog(ConsoleRequest& r) {
  const auto text = r.engine.Context().log.ReadAll();
  if (!text || text->size() > wire::kMaxFramePayload - wire::kMessageHeaderSize) {
    r.Reply(wire::MSG_KIND_ANSWER, wire::MSG_LOG_UNAVAILABLE);
    return;
  }
  r.Reply(wire::MSG_KIND_DATA, wire::MSG_LOG_TEXT, wire::TextData(*text));
}

void GetVersion(ConsoleRequest& r) {
  r.Reply(wire::MSG_KIND_DATA, wire::MSG_VERSION, wire::U32Data(engine::kServiceVersion));
}

}  // namespace

void RegisterServiceTaskRequests(ConsoleDispatcher& dispatcher) {
  for (const TaskRequest& t : kTaskRequests) {
    dispatcher.Register(t.code, [t](ConsoleRequest& r) {
      r.engine.OnDailyTimer(engine::ServiceTask{t.task, r.connection.SessionId()});
    });
  }
  dispatcher.Register(wire::MSG_GET_LOG, GetLog);
  dispatcher.Register(wire::MSG_GET_VERSION, GetVersion);
}

}  // namespace velmora::link
