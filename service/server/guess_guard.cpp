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
  const auto found = sources_.find(address);
  if (found == sources_.end() || now - found->second.last >= kRetryMemory) return true;
  Source& source = found->second;
  // A try that waited for the turn opened last is checked with it while the turn has room.
  if (turn && source.turn && *turn <= *source.turn && source.admitted < kTriesPerTurn) {
    ++source.admitted;
    return true;
  }
  if (now >= source.nextTurn) {
    // This try opens the next turn; the tries that waited for it follow, later ones wait a delay.
    source.turn = source.nextTurn;
    source.opened = now;
    source.admitted = 1;
    source.nextTurn = now + DelayAfter(source.refusals);
    return true;
  }
  turn = source.nextTurn;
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
  // The turns stay one delay apart, counted from their opening: the time the checks of a turn
  // take does not put the next one off.
  source.nextTurn = std::max(source.nextTurn, source.opened.value_or(now) + DelayAfter(source.refusals));
  return log_.Count(address, now);
}

}  // namespace velmora::server
