#pragma once
// An item's entry in its list, and the job that travels to a worker pool as a copy of it. The
// entry shares ownership of the item's record, so a record stays alive while a queued or
// running job still refers to it, even after the item was purged from its list.

#include <cstdint>
#include <memory>

#include "platform/com/guid.h"
#include "protocol/records/record_ids.h"

namespace velmora::engine {

// What a job of the IP detection or notification pool asks of its worker.
enum JobKind : uint32_t {
  JOB_NONE = 0,
  JOB_RESET = 1,  // drop the cached plug-in object of the entry's class
  JOB_RUN = 2,    // run the item
};

template <typename Record>
struct ItemEntry {
  using RecordType = Record;
  std::shared_ptr<Record> record;
  uint32_t id = records::kNoId;
  bool deleted = false;
  int64_t deletedAt = 0;  // seconds since 1970 when it was marked deleted
  int64_t lastRun = 0;    // seconds since 1970 of the last scheduled run; 0 after load and add
  double interval = 0;    // seconds between scheduled runs; 0: never scheduled by time
  // Plug-in items only.
  uint32_t jobKind = JOB_NONE;
  com::Guid clsid;  // the plug-in class; all zero when none was found
};

}  // namespace velmora::engine
