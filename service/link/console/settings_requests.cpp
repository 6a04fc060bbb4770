// Reading and changing the service settings that the console edits. Each change is written to
// Conf.dat before the connection's next request is handled (with every other change waiting
// then); one that cannot be written is taken back and answered with why. A change that was
// written has no answer.
#include <algorithm>
#include <string>

#include "plugins/common/value_ranges.h"
#include "service/link/console/console_requests.h"
#include "protocol/wire/change_not_saved.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"

namespace velmora::link {

namespace {

using engine::ServiceSettings;

using engine::ConfData;

// A 32-bit setting: the request that reads it, its answer, the request that sets it, its field,
// and the values the service can use (a change to any other is refused with a log line: the
// request has no answer).
struct IntSetting {
  uint16_t get;
  uint16_t answer;
  uint16_t set;
  int32_t ConfData::*field;
  int32_t (ServiceSettings::*read)();
  const char* name;
  plugins::ValueRange range;
};

constexpr IntSetting kIntSettings[] = {
    {wire::MSG_GET_LOG_LIMIT, wire::MSG_LOG_LIMIT, wire::MSG_SET_LOG_LIMIT, &ConfData::logSizeLimit,
     &ServiceSettings::GetLogSizeLimit, "log size limit", plugins::kLogLimitRange},
    {wire::MSG_GET_VERSION_CHECK_DAYS, wire::MSG_VERSION_CHECK_DAYS, wire::MSG_SET_VERSION_CHECK_DAYS,
     &ConfData::versionCheckDays, &ServiceSettings::GetVersionCheckDays, "version-check interval",
     plugins::kDaysOrNeverRange},
    {wire::MSG_FORCED_UPDATE_DAYS, wire::MSG_FORCED_UPDATE_DAYS, wire::MSG_SET_FORCED_UPDATE_DAYS,
     &ConfData::forcedUpdateDays, &ServiceSettings::GetForcedUpdateDays, "forced-update interval",
     plugins::kDaysOrNeverRange},
    {wire::MSG_GET_RETRY_LIMIT, wire::MSG_RETRY_LIMIT, wire::MSG_SET_RETRY_LIMIT, &ConfData::retryLimit,
     &ServiceSettings::GetRetryLimit, "retry limit", plugins::kRetryLimitRange},
};

// Changes one setting and writes it before the next request is handled; a change that cannot be
// written is answered with why.
template <typename T>
void Change(ConsoleRequest& r, T ConfData::*field, T value) {
  engine::ChangeTicket change = r.engine.ChangeSetting(field, std::move(value));
  if (!change.Save()) r.Reply(wire::ChangeNotSavedAnswer(r.message.Code(), change.FailureReason()));
}

void SetProxy(ConsoleRequest& r) { Change(r, &ConfData::proxy, wire::DataText(r.message)); }

void GetProxy(ConsoleRequest& r) {
  r.Reply(wire::MSG_KIND_DATA, wire::MSG_PROXY, wire::TextData(r.engine.Context().settings.GetProxy()));
}

// The first ten bytes; a shorter payload changes nothing.
void SetEventMask(ConsoleRequest& r) {
  const auto data = r.message.Data();
  engine::EventMask mask{};
  if (data.size() < mask.size()) return;
  std::copy_n(data.begin(), mask.size(), mask.begin());
  Change(r, &ConfData::eventMask, mask);
}

void GetEventMask(ConsoleRequest& r) {
  const engine::EventMask mask = r.engine.Context().settings.GetEventMask();
  r.Reply(wire::MSG_KIND_DATA, wire::MSG_EVENT_MASK, std::vector<uint8_t>(mask.begin(), mask.end()));
}

}  // namespace

void RegisterSettingsRequests(ConsoleDispatcher& dispatcher) {
  for (const IntSetting& s : kIntSettings) {
    dispatcher.Register(s.get, [s](ConsoleRequest& r) {
      const int32_t value = (r.engine.Context().settings.*s.read)();
      r.Reply(wire::MSG_KIND_DATA, s.answer, wire::U32Data(static_cast<uint32_t>(value)));
    });
    // A payload shorter than four bytes changes nothing.
    dispatcher.Register(s.set, [s](ConsoleRequest& r) {
      const auto value = wire::ReadU32Data(r.message);
      if (!value) return;
      const int32_t asked = static_cast<int32_t>(*value);
      if (!s.range.Holds(asked)) {
        r.engine.Context().log.Write("The console's change of the " + std::string(s.name) + " to " +
                                     std::to_string(asked) + " was refused: it is not from " +
                                     std::to_string(s.range.least) + " to " + std::to_string(s.range.most));
        return;
      }
      Change(r, s.field, asked);
    });
  }
  dispatcher.Register(wire::MSG_SET_PROXY, SetProxy);
  dispatcher.Register(wire::MSG_GET_PROXY, GetProxy);
  dispatcher.Register(wire::MSG_SET_EVENT_MASK, SetEventMask);
  dispatcher.Register(wire::MSG_EVENT_MASK, GetEventMask);
}

}  // namespace velmora::link
