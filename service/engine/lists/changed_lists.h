#pragma once
// One changed flag per item list. A flag is set when something its list file holds changed in
// memory only (a status a worker stored, the whole records of a damaged file); it is tested and
// cleared before the list is written and set again when the write failed, so the save tick
// writes the lists that changed and no other.

#include <array>

#include "protocol/records/list_type.h"
#include "service/engine/lists/list_traits.h"
#include "service/engine/sync/guarded_flag.h"

namespace velmora::engine {

class ChangedLists {
 public:
  void Set(records::ListType list) { Flag(list).Set(); }
  // The flag of the list the record belongs to.
  template <typename Record>
  void Set(const Record& record) {
    Set(ListOf(record));
  }
  bool Get(records::ListType list) { return Flag(list).Get(); }
  // Clears the flag and tells whether it was set, in one step (see GuardedFlag::TestAndClear).
  bool TestAndClear(records::ListType list) { return Flag(list).TestAndClear(); }
  // Clears every flag.
  void Clear() {
    for (GuardedFlag& flag : flags_) flag.Clear();
  }

 private:
  GuardedFlag& Flag(records::ListType list) {
    return flags_[static_cast<uint32_t>(list) - records::kFirstListType];
  }

  std::array<GuardedFlag, records::kLastListType - records::kFirstListType + 1> flags_;
};

}  // namespace velmora::engine
