#include "service/engine/core/change_ticket.h"

#include "service/engine/core/monitor_engine.h"

namespace velmora::engine {

bool ChangeTicket::Save() {
  if (!state_) return true;
  if (state_->load() == ChangeState::kWaiting) engine_->SaveWaitingChanges();
  return state_->load() == ChangeState::kSaved;
}

}  // namespace velmora::engine
