#pragma once
// A console's change as the engine made it. The change is made in memory at once and waits for
// its list file to be written, once for every change then waiting (MonitorEngine::
// SaveWaitingChanges); the write leaves it saved or, when the file could not be written, taken
// back. Its answer may leave only once it is saved.

#include <atomic>
#include <cstdint>
#include <memory>

namespace velmora::engine {

class MonitorEngine;

enum class ChangeState : uint8_t { kWaiting, kSaved, kTakenBack };

class ChangeTicket {
 public:
  // The ticket of a change that waits for nothing.
  ChangeTicket() = default;
  ChangeTicket(MonitorEngine& engine, std::shared_ptr<const std::atomic<ChangeState>> state)
      : engine_(&engine), state_(std::move(state)) {}

  // Writes what waits, this change with the others, unless a write took it already; true when
  // the change is on disk, false when it was taken back.
  bool Save();
  bool Waiting() const { return state_ && state_->load() == ChangeState::kWaiting; }

 private:
  MonitorEngine* engine_ = nullptr;
  std::shared_ptr<const std::atomic<ChangeState>> state_;
};

}  // namespace velmora::engine
