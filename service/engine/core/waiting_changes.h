#pragma once
// The console's changes that are made in memory and wait for their list file to be written: per
// list, in the order they were made, each with what takes it back and what follows once it is on
// disk (the jobs it queues). Used under the engine lock only; the states the tickets read are
// atomic, since a ticket's holder reads its state on its own thread.

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protocol/records/list_type.h"
#include "service/engine/core/change_ticket.h"

namespace velmora::engine {

class WaitingChanges {
 public:
  // Notes a change just made to `list`; its ticket.
  ChangeTicket Add(MonitorEngine& engine, records::ListType list, std::function<void()> takeBack,
                   std::function<void()> onSaved);

  bool Any(records::ListType list) const { return !Of(list).empty(); }
  size_t Count(records::ListType list) const { return Of(list).size(); }

  // The list's file now holds its changes: each is saved, and what follows it runs, in order.
  void Saved(records::ListType list);
  // The list's file could not be written, for `reason`: its changes are taken back, the last
  // made first, so the list is again what its file holds.
  void TakeBack(records::ListType list, const std::string& reason);

 private:
  struct Change {
    std::function<void()> takeBack;
    std::function<void()> onSaved;
    std::shared_ptr<ChangeOutcome> outcome;
  };

  std::vector<Change>& Of(records::ListType list) {
    return lists_[static_cast<uint32_t>(list) - records::kFirstListType];
  }
  const std::vector<Change>& Of(records::ListType list) const {
    return lists_[static_cast<uint32_t>(list) - records::kFirstListType];
  }

  std::array<std::vector<Change>, records::kLastListType - records::kFirstListType + 1> lists_;
};

}  // namespace velmora::engine
