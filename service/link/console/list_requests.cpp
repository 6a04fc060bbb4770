// The item lists as the console reads and changes them: for each of the nine lists its add,
// modify, delete, list and run requests; the last address of every detection method; the
// update of every account.
#include <algorithm>
#include <string>

#include "plugins/common/value_ranges.h"
#include "service/link/console/console_requests.h"
#include "protocol/records/ip_detection_method_fields.h"
#include "protocol/records/item_notices.h"
#include "protocol/records/record_data.h"
#include "protocol/wire/message_codes.h"
#include "protocol/wire/message_data.h"

namespace velmora::link {

namespace {

using records::ListType;

// Every address text of wire::MSG_LAST_IP fits 25 characters.
constexpr size_t kMaxLastIpText = 25;

// False, after a log line, for a detection method that would run more often than its source
// may (the least its view states; a record too short to hold an interval is left to the list's
// own reading).
bool Usable(ConsoleRequest& r, const wire::ListFamily& family) {
  if (family.listType != ListType::kIpDetection) return true;
  records::IpDetectionMethodFields fresh;
  fresh.interval = plugins::kLeastWebPageDetectionInterval;
  const auto method = records::ReadRecordData(r.message.Data(), fresh);
  if (!method) return true;
  const auto source = static_cast<int32_t>(method->pluginId);
  if (plugins::DetectionIntervalRange(source).Holds(method->interval)) return true;
  r.engine.Context().log.Write("The console's IP detection method was refused: its interval of " +
                               std::to_string(method->interval) + " seconds is below the least of " +
                               std::to_string(plugins::LeastDetectionInterval(source)));
  return false;
}

void Add(ConsoleRequest& r, const wire::ListFamily& family) {
  if (!r.message.HasData() || !Usable(r, family)) return;
  const auto list = family.listType;
  engine::ChangeTicket change;
  const auto stored = r.engine.AddListItem(list, r.message.Data(), &change);
  if (!stored) return;
  if (list == ListType::kIpDetection || list == ListType::kNotification) {
    r.ReplyOnceSaved(std::move(change), r.message);
    return;
  }
  // The request's data overwritten from its first byte by the stored record, which carries the
  // new identifier; payload bytes beyond the record's length stay behind it.
  r.ReplyOnceSaved(std::move(change), wire::OverwriteDataFromStart(r.message, *stored));
}

void Modify(ConsoleRequest& r, const wire::ListFamily& family) {
  if (!r.message.HasData() || !Usable(r, family)) return;
  engine::ChangeTicket change;
  if (r.engine.ModifyListItem(family.listType, r.message.Data(), &change))
    r.ReplyOnceSaved(std::move(change), r.message);
}

void Delete(ConsoleRequest& r, const wire::ListFamily& family) {
  const auto id = wire::ReadIdentifier(r.message);
  engine::ChangeTicket change;
  if (id && r.engine.DeleteListItem(family.listType, *id, &change)) r.ReplyOnceSaved(std::move(change), r.message);
}

void List(ConsoleRequest& r, const wire::ListFamily& family) {
  // A list is answered as its file holds it: the changes still waiting are written first.
  r.engine.SaveWaitingChanges();
  size_t cursor = 0;
  std::vector<uint8_t> record;
  while (r.engine.GetListItem(family.listType, cursor, record)) {
    r.Reply(wire::MSG_KIND_DATA, family.add, std::move(record));
    ++cursor;
  }
}

void Run(ConsoleRequest& r, const wire::ListFamily& family) {
  const auto id = wire::ReadU32Data(r.message);
  if (!id) return;
  const auto list = family.listType;
  if (list == ListType::kDdns) {
    r.engine.RunDdnsNow(*id);
  } else if (list == ListType::kIpDetection) {
    r.engine.RunDetectionNow(*id);
  } else {
    r.engine.RunCheckNow(list, *id);
  }
}

void GetLastIps(ConsoleRequest& r) {
  r.engine.SaveWaitingChanges();  // as List
  size_t cursor = 0;
  uint32_t methodId = 0;
  std::string address;
  while (r.engine.GetNextMethodAddress(cursor, methodId, address)) {
    if (address.size() > kMaxLastIpText) address.resize(kMaxLastIpText);
    r.Reply(wire::MSG_KIND_DATA, wire::MSG_LAST_IP, records::WriteLastAddressNotice({methodId, address}));
    ++cursor;
  }
}

}  // namespace

void RegisterListRequests(ConsoleDispatcher& dispatcher) {
  for (const wire::ListFamily& family : wire::kListFamilies) {
    dispatcher.Register(family.add, [&family](ConsoleRequest& r) { Add(r, family); });
    dispatcher.Register(family.modify, [&family](ConsoleRequest& r) { Modify(r, family); });
    dispatcher.Register(family.remove, [&family](ConsoleRequest& r) { Delete(r, family); });
    dispatcher.Register(family.list, [&family](ConsoleRequest& r) { List(r, family); });
    if (family.run != wire::MSG_NO_RUN)
      dispatcher.Register(family.run, [&family](ConsoleRequest& r) { Run(r, family); });
  }
  dispatcher.Register(wire::MSG_GET_LAST_IPS, GetLastIps);
  dispatcher.Register(wire::MSG_DDNS_RUN_ALL, [](ConsoleRequest& r) { r.engine.RunDdnsNow(records::kNoId); });
}

}  // namespace velmora::link
