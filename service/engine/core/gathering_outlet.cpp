/*
 * Forwards console messages to another outlet, holding broadcasts in a Gatherer that hands each
 * gathered batch to the target's SendAllToAll, while a direct answer first flushes that batch so
 * it arrives after the pushes made before it.
 */
#include "service/engine/core/gathering_outlet.h"

#include <utility>

namespace velmora::engine {

GatheringOutlet::GatheringOutlet(ConsoleOutlet& target)
    : target_(target), pushes_([this](std::vector<OutletMessage>& batch) { target_.SendAllToAll(std::move(batch)); }) {}

bool GatheringOutlet::SendTo(uint32_t session, uint16_t kind, uint16_t code, std::vector<uint8_t> data) {
  // Flushed first, so the broadcasts still waiting reach the consoles before this answer does.
  pushes_.Flush();
  return target_.SendTo(session, kind, code, std::move(data));
}

void GatheringOutlet::SendToAll(uint16_t kind, uint16_t code, std::vector<uint8_t> data) {
  // With no console to tell (an idle service's log upkeep), nothing waits and nothing wakes.
  if (!target_.HasClients()) return;
  pushes_.Add(OutletMessage{kind, code, std::move(data)});
}

void GatheringOutlet::SendAllToAll(std::vector<OutletMessage> messages) {
  if (!target_.HasClients()) return;
  for (OutletMessage& message : messages) pushes_.Add(std::move(message));
}

}  // namespace velmora::engine
