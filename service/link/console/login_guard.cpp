#include "service/link/console/login_guard.h"

#include <algorithm>

namespace velmora::link {

namespace {

// More addresses than this are not remembered: the oldest ones are forgotten first.
constexpr size_t kMaxSources = 4096;

}  // namespace

void LoginGuard::ForgetOld(Clock::time_point now) {
  std::erase_if(sources_, [now](const auto& s) { return now - s.second.last >= kLoginMemory; });
  while (sources_.size() >= kMaxSources) {
    const auto oldest = std::min_element(sources_.begin(), sources_.end(),
                                         [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
    sources_.erase(oldest);
  }
}

LoginGuard::Refusal LoginGuard::Refused(const std::string& address, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = sources_.find(address);
  if (found == sources_.end() || now - found->second.last >= kLoginMemory) {
    if (found == sources_.end()) ForgetOld(now);
    found = sources_.insert_or_assign(address, Source{}).first;
  }
  Source& source = found->second;
  source.last = now;
  ++source.refusals;
  // 250 ms, doubled with every further refusal, up to the cap.
  auto delay = kFirstLoginDelay;
  for (uint32_t i = 1; i < source.refusals && delay < kMaxLoginDelay; ++i) delay *= 2;
  return Refusal{std::min(delay, kMaxLoginDelay), source.log.Count(now)};
}

void LoginGuard::Succeeded(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  sources_.erase(address);
}

bool LoginGuard::LockedNoticeDue(Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  return lockedNotice_.Count(now) > 0;
}

}  // namespace velmora::link
