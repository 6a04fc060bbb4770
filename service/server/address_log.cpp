#include "service/server/address_log.h"

namespace velmora::server {

uint64_t AddressLog::Count(const std::string& address, Clock::time_point now) {
  auto found = entries_.find(address);
  if (found == entries_.end()) {
    ForgetQuietestAddresses(entries_);
    found = entries_.emplace(address, Entry{}).first;
  }
  found->second.last = now;
  return found->second.throttle.Count(now);
}

}  // namespace velmora::server
