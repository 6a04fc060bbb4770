/*
 * Throttles guessing per source address: Refused records each refusal and logs it, Admit turns a
 * try away until its address's back-off delay has passed, and NextDue and TakeDue pass held-back
 * log lines to the server. All three share sources_ and log_ under mutex_.
 */
#include "service/server/guess_guard.h"

#include <algorithm>

namespace velmora::server {

std::chrono::milliseconds GuessGuard::DelayAfter(uint32_t refusals) {
  if (refusals == 0) return std::chrono::milliseconds(0);
  auto delay = kFirstRetryDelay;
  // Doubling stops at the cap, so it cannot overflow: 3 refusals give 250, 500, 1000 ms, and 5 or
  // more give 4000 ms.
  for (uint32_t i = 1; i < refusals && delay < kMaxRetryDelay; ++i) delay *= 2;
  return std::min(delay, kMaxRetryDelay);
}

void GuessGuard::MakeRoom(Clock::time_point now) {
  // Expired records go before the trim, so only live ones compete for the remaining room.
  std::erase_if(sources_, [now](const auto& s) { return now - s.second.last >= kRetryMemory; });
  ForgetQuietestAddresses(sources_);
}

bool GuessGuard::Admit(const std::string& address, Clock::time_point now, std::optional<Clock::time_point>& turn) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A try given a turn is judged only by that turn, so refusals arriving meanwhile never push it
  // back.
  if (turn) return now >= *turn;  // it waited out its delay already set
  const auto found = sources_.find(address);
  // An unknown or expired address is not delayed.
  if (found == sources_.end() || now - found->second.last >= kRetryMemory) return true;
  turn = now + DelayAfter(found->second.refusals);
  return false;
}

std::vector<std::string> GuessGuard::Refused(const std::string& address, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = sources_.find(address);
  if (found == sources_.end()) {
    MakeRoom(now);
    found = sources_.emplace(address, Source{}).first;
  } else if (now - found->second.last >= kRetryMemory) {
    // An expired record restarts at zero, so its delay starts again from kFirstRetryDelay.
    found->second = Source{};
  }
  Source& source = found->second;
  source.last = now;
  ++source.refusals;
  return Lines(log_.Count(address, now));
}

std::optional<GuessGuard::Clock::time_point> GuessGuard::NextDue() {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_.NextDue();
}

std::vector<std::string> GuessGuard::TakeDue(Clock::time_point now, bool all) {
  std::lock_guard<std::mutex> lock(mutex_);
  return Lines(log_.TakeDue(now, all));
}

std::vector<std::string> GuessGuard::Lines(const std::vector<AddressLog::Report>& reports) const {
  std::vector<std::string> lines;
  for (const auto& report : reports) {
    lines.push_back(std::to_string(report.events) + " " + refusals_ + " from " + report.source +
                    " since the last report");
  }
  return lines;
}

}  // namespace velmora::server
