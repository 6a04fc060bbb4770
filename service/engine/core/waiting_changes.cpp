#include "service/engine/core/waiting_changes.h"

namespace velmora::engine {

ChangeTicket WaitingChanges::Add(MonitorEngine& engine, records::ListType list, std::function<void()> takeBack,
                                 std::function<void()> onSaved) {
  auto state = std::make_shared<std::atomic<ChangeState>>(ChangeState::kWaiting);
  Of(list).push_back(Change{std::move(takeBack), std::move(onSaved), state});
  return ChangeTicket(engine, std::move(state));
}

void WaitingChanges::Saved(records::ListType list) {
  // Taken out first, so that nothing run from here finds these changes still waiting.
  std::vector<Change> changes = std::move(Of(list));
  Of(list).clear();
  for (Change& change : changes) {
    change.state->store(ChangeState::kSaved);
    if (change.onSaved) change.onSaved();
  }
}

void WaitingChanges::TakeBack(records::ListType list) {
  std::vector<Change> changes = std::move(Of(list));
  Of(list).clear();
  for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
    if (it->takeBack) it->takeBack();
    it->state->store(ChangeState::kTakenBack);
  }
}

}  // namespace velmora::engine
