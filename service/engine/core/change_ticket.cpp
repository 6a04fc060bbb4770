/*
 * Saves a change on demand through the engine and reports why a change was taken back.
 */
#include "service/engine/core/change_ticket.h"

#include "service/engine/core/monitor_engine.h"

namespace velmora::engine {

bool ChangeTicket::Save() {
  // A ticket without an outcome waits for nothing, so it counts as saved.
  if (!outcome_) return true;
  if (outcome_->state.load() == ChangeState::kWaiting) engine_->SaveWaitingChanges();
  return outcome_->state.load() == ChangeState::kSaved;
}

std::string ChangeTicket::FailureReason() const {
  if (!outcome_ || outcome_->state.load() != ChangeState::kTakenBack) return {};
  return outcome_->reason;
}

}  // namespace velmora::engine
