#pragma once
// What the engine needs of the console server: answers to one console session and pushes to
// every connected console, as message kind, code and data. The console server implements it;
// the engine works without one (nothing is sent).

#include <cstdint>
#include <utility>
#include <vector>

namespace velmora::engine {

// A message for the consoles, as kind, code and data.
struct OutletMessage {
  uint16_t kind = 0;
  uint16_t code = 0;
  std::vector<uint8_t> data;
};

class ConsoleOutlet {
 public:
  virtual ~ConsoleOutlet() = default;
  // True while at least one console is connected; senders of notifications skip building them
  // otherwise.
  virtual bool HasClients() { return true; }
  virtual bool HasSession(uint32_t session) = 0;
  // Queues a message on one session; false when the session is gone.
  virtual bool SendTo(uint32_t session, uint16_t kind, uint16_t code, std::vector<uint8_t> data) = 0;
  // Queues a message on every connected session (nothing when none is connected).
  virtual void SendToAll(uint16_t kind, uint16_t code, std::vector<uint8_t> data) = 0;
  // Queues the messages, in order, on every connected session at once.
  virtual void SendAllToAll(std::vector<OutletMessage> messages) {
    for (OutletMessage& message : messages) SendToAll(message.kind, message.code, std::move(message.data));
  }
};

}  // namespace velmora::engine
