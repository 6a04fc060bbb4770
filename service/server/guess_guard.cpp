#include "service/server/guess_guard.h"

#include <algorithm>

namespace velmora::server {

std::chrono::milliseconds GuessGuard::DelayAfter(uint32_t refusals) {
  if (refusals == 0) return std::chrono::milliseconds(0);
  auto delay = kFirstRetryDelay;
  for (uint32_t i = 1; i < refusals && delay < kMaxRetryDelay; ++i) delay *= 2;
  return std::min(delay, kMaxRetryDelay);
}

void GuessGuard::MakeRoom(Clock::time_point now) {
  std::erase_if(sources_, [now](const auto& s) { return now - s.second.last >= kRetryMemory; });
  ForgetQuietestAddresses(sources_);
}

std::optional<GuessGuard::Clock::time_point> GuessGuard::Admit(const std::string& address, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = sources_.find(address);
  if (found == sources_.end() || now - found->second.last >= kRetryMemory) return std::nullopt;
  Source& source = found->second;
  if (now < source.notBefore) return source.notBefore;
  // This try takes the turn: one more from the address waits for the next.
  source.notBefore = now + DelayAfter(source.refusals);
  return std::nullopt;
}

std::optional<AddressLog::Report> GuessGuard::Refused(const std::string& address, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = sources_.find(address);
  if (found == sources_.end()) {
    MakeRoom(now);
    found = sources_.emplace(address, Source{}).first;
  } else if (now - found->second.last >= kRetryMemory) {
    found->second.refusals = 0;
  }
  Source& source = found->second;
  source.last = now;
  ++source.refusals;
  source.notBefore = std::max(source.notBefore, now + DelayAfter(source.refusals));
  return log_.Count(address, now);
}

void GuessGuard::Accepted(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  sources_.erase(address);
}

}  // namespace velmora::server
