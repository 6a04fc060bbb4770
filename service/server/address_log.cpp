#include "service/server/address_log.h"

#include <algorithm>

namespace velmora::link {

void AddressLog::MakeRoom() {
  while (entries_.size() >= kMaxLoggedAddresses) {
    const auto quietest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
      return a.second.last < b.second.last;
    });
    entries_.erase(quietest);
  }
}

uint64_t AddressLog::Count(const std::string& address, Clock::time_point now) {
  auto found = entries_.find(address);
  if (found == entries_.end()) {
    MakeRoom();
    found = entries_.emplace(address, Entry{}).first;
  }
  found->second.last = now;
  return found->second.throttle.Count(now);
}

}  // namespace velmora::link
