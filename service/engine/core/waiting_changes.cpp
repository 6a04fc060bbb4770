#include "service/engine/core/waiting_changes.h"

namespace velmora::engine {

ChangeTicket WaitingChanges::Add(MonitorEngine& engine, records::ListType list, std::function<void()> takeBack,
                                 std::function<void()> onSaved) {
  auto outcome = std::make_shared<ChangeOutcome>();
  Of(list).push_back(Change{std::move(takeBack), std::move(onSaved), outcome});
  return ChangeTicket(engine, std::move(outcome));
}

void WaitingChanges::Saved(records::ListType list) {
  // Taken out first, so that nothing run from here finds these changes still waiting.
  std::vector<Change> changes = std::move(Of(list));
  Of(list).clear();
  for (Change& change : changes) {
    change.outcome->state.store(ChangeState::kSaved);
    if (change.onSaved) change.onSaved();
  }
}

void WaitingChanges::TakeBack(records::ListType list, const std::string& reason) {
  std::vector<Change> changes = std::move(Of(list));
  Of(list).clear();
  for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
    if (it->takeBack) it->takeBack();
    it->outcome->reason = reason;
    it->outcome->state.store(ChangeState::kTakenBack);
  }
}

}  // namespace velmora::engine
