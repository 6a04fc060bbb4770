#pragma once
// The console outlet the engine's workers send through: the pushes to every console made within
// a gather window reach the console server together, so a round of statuses (updates, checks,
// detections) costs each console session one wake-up and one send instead of one per status.
// Each message stays its own, byte for byte, in the order the workers made them, and every
// console sees every one. An answer to one session first hands on what waits, so it never
// overtakes a push made before it.

#include <cstdint>
#include <vector>

#include "service/engine/core/console_outlet.h"
#include "service/engine/sync/gatherer.h"

namespace velmora::engine {

class GatheringOutlet : public ConsoleOutlet {
 public:
  explicit GatheringOutlet(ConsoleOutlet& target);

  // Pushes wait for `runner`; without one (null) each goes on at once.
  void SetRunner(DelayedRunner runner) { pushes_.SetRunner(std::move(runner)); }
  // Hands on the pushes that wait for their window now (the work that made them is done).
  void HandOnWaiting() { pushes_.Flush(); }

  bool HasClients() override { return target_.HasClients(); }
  bool HasSession(uint32_t session) override { return target_.HasSession(session); }
  bool SendTo(uint32_t session, uint16_t kind, uint16_t code, std::vector<uint8_t> data) override;
  void SendToAll(uint16_t kind, uint16_t code, std::vector<uint8_t> data) override;
  void SendAllToAll(std::vector<OutletMessage> messages) override;

 private:
  ConsoleOutlet& target_;
  Gatherer<OutletMessage> pushes_;
};

}  // namespace velmora::engine
