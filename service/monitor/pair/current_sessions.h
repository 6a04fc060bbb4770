#pragma once
// Which standby session speaks for each monitored server: the one whose hello was accepted last.
// An active that reconnects while its old connection is still open (a reboot leaves it half
// open) makes the new session the current one; when the old one ends later, its close must not
// mark the server disconnected or fail it over. A close that acts holds the name until it is
// done, so no newer hello for the same server is handled in between. Thread-safe.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace velmora::pair {

class CurrentSessions {
 public:
  // Makes `session` the current one for `name`, once a close of the previous one has finished
  // acting.
  void Claim(const std::string& name, uint32_t session);
  // True when `session` is still the current one for `name`: its close may act, and holds the
  // name until EndClose.
  bool BeginClose(const std::string& name, uint32_t session);
  void EndClose(const std::string& name, uint32_t session);
  // Forgets `session` as the current one for `name`, when it is (a refused hello, a stop).
  void Release(const std::string& name, uint32_t session);
  // The current session for `name`, 0 for none.
  uint32_t Current(const std::string& name);

 private:
  struct Holder {
    uint32_t session = 0;
    bool closing = false;
  };
  std::mutex mutex_;
  std::condition_variable closed_;
  std::map<std::string, Holder> names_;
};

}  // namespace velmora::pair
