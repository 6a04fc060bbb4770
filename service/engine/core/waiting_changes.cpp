/*
 * Keeps each file's waiting changes with a shared outcome that the returned ChangeTicket reads;
 * Saved and TakeBack settle a whole file's list at once.
 */
#include "service/engine/core/waiting_changes.h"

namespace velmora::engine {

ChangeTicket WaitingChanges::Add(MonitorEngine& engine, ChangedFile file, std::function<void()> takeBack,
                                 std::function<void()> onSaved) {
  auto outcome = std::make_shared<ChangeOutcome>();
  Of(file).push_back(Change{std::move(takeBack), std::move(onSaved), outcome});
  return ChangeTicket(engine, std::move(outcome));
}

void WaitingChanges::Saved(ChangedFile file) {
  // Taken out first, so that nothing run from here finds these changes still waiting.
  std::vector<Change> changes = std::move(Of(file));
  Of(file).clear();
  for (Change& change : changes) {
    change.outcome->state.store(ChangeState::kSaved);
    if (change.onSaved) change.onSaved();
  }
}

void WaitingChanges::TakeBack(ChangedFile file, const std::string& reason) {
  std::vector<Change> changes = std::move(Of(file));
  Of(file).clear();
  // Walking back from the newest undoes later changes before the ones they built on; each outcome
  // becomes kTakenBack only after its takeBack has run.
  for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
    if (it->takeBack) it->takeBack();
    it->outcome->reason = reason;
    it->outcome->state.store(ChangeState::kTakenBack);
  }
}

}  // namespace velmora::engine
