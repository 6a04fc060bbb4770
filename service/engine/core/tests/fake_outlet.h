#pragma once
#include <mutex>
#include <set>
#include <vector>

#include "service/engine/core/console_outlet.h"

namespace velmora::engine {

// Records what the engine sends to consoles.
class FakeOutlet : public ConsoleOutlet {
 public:
  struct Sent {
    uint32_t session;  // 0: to all
    uint16_t kind;
    uint16_t code;
    std::vector<uint8_t> data;
    // The defaulted == lets tests compare the whole sent vector with an expected list.
    bool operator==(const Sent&) const = default;
  };
  std::set<uint32_t> sessions;
  std::vector<Sent> sent;
  int batches = 0;  // hand-overs of several messages at once
  std::mutex mutex;

  bool HasClients() override {
    std::lock_guard<std::mutex> lock(mutex);
    return !sessions.empty();
  }
  bool HasSession(uint32_t s) override {
    std::lock_guard<std::mutex> lock(mutex);
    return sessions.count(s) > 0;
  }
  bool SendTo(uint32_t s, uint16_t kind, uint16_t code, std::vector<uint8_t> data) override {
    std::lock_guard<std::mutex> lock(mutex);
    // A send to an unknown session is neither recorded nor delivered, and returns false.
    if (!sessions.count(s)) return false;
    sent.push_back({s, kind, code, std::move(data)});
    return true;
  }
  void SendToAll(uint16_t kind, uint16_t code, std::vector<uint8_t> data) override {
    std::lock_guard<std::mutex> lock(mutex);
    // A broadcast with no session is dropped, and one that is kept is recorded with session 0.
    if (!sessions.empty()) sent.push_back({0, kind, code, std::move(data)});
  }
  void SendAllToAll(std::vector<OutletMessage> messages) override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      // The lock covers only the counter, so it is released before the base call, which could call
      // back into overrides that lock the same std::mutex.
      ++batches;
    }
    ConsoleOutlet::SendAllToAll(std::move(messages));
  }
};

}  // namespace velmora::engine
