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

bool GuessGuard::Admit(const std::string& address, Clock::time_point now, std::optional<Clock::time_point>& turn) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (turn) return now >= *turn;  // it waited out its delay already set
  const auto found = sources_.find(address);
  if (found == sources_.end() || now - found->second.last >= kRetryMemory) return true;
  turn = now + DelayAfter(found->second.refusals);
  return false;
}

std::optional<AddressLog::Report> GuessGuard::Refused(const std::string& address, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = sources_.find(address);
  if (found == sources_.end()) {
    MakeRoom(now);
    found = sources_.emplace(address, Source{}).first;
  } else if (now - found->second.last >= kRetryMemory) {
    found->second = Source{};
  }
  Source& source = found->second;
  source.last = now;
  ++source.refusals;
  return log_.Count(address, now);
}

}  // namespace velmora::server
