/*
 * Maps each server name to its current session and a closing flag, all under one mutex; Claim
 * waits on the condition variable while a close holds the name, and EndClose erases the entry and
 * wakes it.
 */
#include "service/monitor/pair/current_sessions.h"

namespace velmora::pair {

void CurrentSessions::Claim(const std::string& name, uint32_t session) {
  std::unique_lock<std::mutex> lock(mutex_);
  closed_.wait(lock, [&] {
    const auto found = names_.find(name);
    return found == names_.end() || !found->second.closing;
  });
  names_[name] = Holder{session, false};
}

bool CurrentSessions::BeginClose(const std::string& name, uint32_t session) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = names_.find(name);
  // A stale session, such as old 5 after Claim made 7 current, gets false, so its close leaves the
  // server's state alone.
  if (found == names_.end() || found->second.session != session) return false;
  found->second.closing = true;
  return true;
}

void CurrentSessions::EndClose(const std::string& name, uint32_t session) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = names_.find(name);
    if (found != names_.end() && found->second.session == session) names_.erase(found);
  }
  closed_.notify_all();
}

void CurrentSessions::Release(const std::string& name, uint32_t session) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = names_.find(name);
  // A closing holder is left for EndClose, which must erase it to wake a waiting Claim.
  if (found != names_.end() && found->second.session == session && !found->second.closing) names_.erase(found);
}

uint32_t CurrentSessions::Current(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = names_.find(name);
  return found == names_.end() ? 0 : found->second.session;
}

}  // namespace velmora::pair
