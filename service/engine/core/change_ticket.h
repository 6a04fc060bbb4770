#pragma once
// A console's change as the engine made it. The change is made in memory at once and waits for
// its list file to be written, once for every change then waiting (MonitorEngine::
// SaveWaitingChanges); the write leaves it saved or, when the file could not be written, taken
// back. Its answer may leave only once it is saved; a change taken back is answered with why.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace velmora::engine {

class MonitorEngine;

enum class ChangeState : uint8_t { kWaiting, kSaved, kTakenBack };

// What became of a change. The reason is written, under the engine lock, before the state leaves
// kWaiting, and read only once it has.
struct ChangeOutcome {
  std::atomic<ChangeState> state{ChangeState::kWaiting};
  std::string reason;  // why the file could not be written, once taken back
};

class ChangeTicket {
 public:
  // The ticket of a change that waits for nothing.
  ChangeTicket() = default;
  ChangeTicket(MonitorEngine& engine, std::shared_ptr<const ChangeOutcome> outcome)
      : engine_(&engine), outcome_(std::move(outcome)) {}

  // Writes what waits, this change with the others, unless a write took it already; true when
  // the change is on disk, false when it was taken back.
  bool Save();
  bool Waiting() const { return outcome_ && outcome_->state.load() == ChangeState::kWaiting; }
  // Why the change was taken back (empty unless it was).
  std::string FailureReason() const;

 private:
  MonitorEngine* engine_ = nullptr;
  std::shared_ptr<const ChangeOutcome> outcome_;
};

}  // namespace velmora::engine
