#include "platform/service/event_loop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace velmora::service {

EventLoop::TimerId EventLoop::NextTimerId() {
  const TimerId id = nextTimerId_++;
  if (nextTimerId_ == 0) nextTimerId_ = 1;
  return id;
}

EventLoop::TimerId EventLoop::SetTimer(uint32_t periodMs, std::function<void()> handler, Clock::duration offset) {
  if (periodMs == 0 || !handler) return 0;
  const auto period = std::chrono::milliseconds(periodMs);
  const TimerId id = NextTimerId();
  const auto first = now_() + period + offset;
  timers_[id] = Timer{period, first, first, std::move(handler)};
  return id;
}

bool EventLoop::KillTimer(TimerId id) { return timers_.erase(id) > 0; }

bool EventLoop::DeferTimer(TimerId id, Clock::time_point until) {
  const auto it = timers_.find(id);
  if (it == timers_.end() || it->second.once) return false;
  Timer& timer = it->second;
  if (until == Clock::time_point::max()) {
    timer.due = until;
  } else if (until > timer.due) {
    // The first tick of the timer's phase at or after `until`.
    const auto periods = (until - timer.origin + timer.period - Clock::duration(1)) / timer.period;
    timer.due = timer.origin + timer.period * periods;
  }
  return true;
}

bool EventLoop::ResumeTimer(TimerId id) {
  const auto it = timers_.find(id);
  if (it == timers_.end() || it->second.once) return false;
  Timer& timer = it->second;
  const auto now = now_();
  if (timer.due <= now) return true;
  // The first tick of the timer's phase after now, unless the timer is due before it anyway.
  const auto next = timer.origin + timer.period * ((now - timer.origin) / timer.period + 1);
  timer.due = std::min(timer.due, next);
  return true;
}

void EventLoop::AddReadHandler(int fd, std::function<void()> handler) {
  readHandlers_.emplace_back(fd, std::move(handler));
}

void EventLoop::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(postedMutex_);
    posted_.push_back(std::move(task));
  }
  wake_.Signal();
}

EventLoop::DelayedTaskId EventLoop::PostAfter(std::chrono::milliseconds delay, std::function<void()> task) {
  const Clock::time_point due = Clock::now() + delay;
  if (!delayedAlarm_.IsValid()) {
    // No kernel timer: the loop takes the task as a timer of its own.
    Post([this, due, task = std::move(task)]() mutable {
      timers_[NextTimerId()] = Timer{std::chrono::milliseconds(0), due, due, std::move(task), true};
    });
    return 0;
  }
  std::lock_guard<std::mutex> lock(postedMutex_);
  const DelayedTaskId id = ++lastDelayedId_;
  delayed_.emplace(due, DelayedTask{id, std::move(task)});  // after those due at the same moment
  if (due < delayedDue_) SetDelayedAlarmLocked(due);
  return id;
}

bool EventLoop::CancelDelayed(DelayedTaskId id) {
  if (id == 0) return false;
  std::lock_guard<std::mutex> lock(postedMutex_);
  const auto found =
      std::find_if(delayed_.begin(), delayed_.end(), [id](const auto& entry) { return entry.second.id == id; });
  if (found == delayed_.end()) return false;
  delayed_.erase(found);
  // The alarm follows the soonest task left, or goes when none is left.
  if (delayed_.empty()) {
    delayedAlarm_.Clear();
    delayedDue_ = Clock::time_point::max();
  } else if (delayed_.begin()->first > delayedDue_) {
    SetDelayedAlarmLocked(delayed_.begin()->first);
  }
  return true;
}

void EventLoop::SetDelayedAlarmLocked(Clock::time_point due) {
  if (delayedAlarm_.Set(due)) {
    delayedDue_ = due;
  } else {
    // Without the alarm the loop would sleep through the task: wake it to look now.
    delayedDue_ = Clock::time_point::min();
    wake_.Signal();
  }
}

void EventLoop::RunDueDelayed() {
  if (!delayedAlarm_.IsValid()) return;
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard<std::mutex> lock(postedMutex_);
    const auto now = Clock::now();
    while (!delayed_.empty() && delayed_.begin()->first <= now) {
      tasks.push_back(std::move(delayed_.begin()->second.task));
      delayed_.erase(delayed_.begin());
    }
    if (!tasks.empty() || delayedDue_ <= now) {
      delayedAlarm_.Drain();
      delayedDue_ = Clock::time_point::max();
      if (!delayed_.empty()) SetDelayedAlarmLocked(delayed_.begin()->first);
    }
  }
  for (auto& task : tasks) {
    task();
    if (quit_) return;
  }
}

void EventLoop::Quit() {
  Post([this] { quit_ = true; });
}

int EventLoop::NextTimeoutMs() const {
  if (timers_.empty()) return -1;
  auto due = Clock::time_point::max();
  for (const auto& [id, timer] : timers_) due = std::min(due, timer.due);
  if (due == Clock::time_point::max()) return -1;  // every timer waits to be resumed
  const auto now = now_();
  if (due <= now) return 0;
  // Round up so that a timer is never found "not yet due" after the wait.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
  return wait > INT_MAX ? INT_MAX : static_cast<int>(wait);
}

void EventLoop::RunDueTimers() {
  const auto now = now_();
  std::vector<TimerId> due;
  for (const auto& [id, timer] : timers_) {
    if (timer.due <= now) due.push_back(id);
  }
  for (TimerId id : due) {
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;  // killed by an earlier handler
    if (it->second.once) {
      auto task = std::move(it->second.handler);
      timers_.erase(it);
      task();
      if (quit_) return;
      continue;
    }
    // The next tick keeps the timer's phase, so timers started together with periods that are
    // multiples of each other keep coming due together (one wake-up, not one each); ticks missed
    // while the loop was busy are not repeated to catch up.
    Timer& timer = it->second;
    timer.due += timer.period * ((now - timer.due) / timer.period + 1);
    auto handler = timer.handler;
    handler();
    if (quit_) return;
  }
}

bool EventLoop::Run() {
  if (!wake_.IsValid()) return false;
  quit_ = false;
  while (!quit_) {
    std::vector<pollfd> fds;
    fds.push_back({wake_.Handle(), POLLIN, 0});
    const size_t handlers = readHandlers_.size();  // a handler may add another
    for (const auto& [fd, handler] : readHandlers_) fds.push_back({fd, POLLIN, 0});
    if (delayedAlarm_.IsValid()) fds.push_back({delayedAlarm_.Handle(), POLLIN, 0});
    const int ready = ::poll(fds.data(), fds.size(), NextTimeoutMs());
    ++wakeups_;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (fds[0].revents & POLLIN) wake_.Drain();
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard<std::mutex> lock(postedMutex_);
      tasks.swap(posted_);
    }
    for (auto& task : tasks) task();
    if (quit_) break;
    for (size_t i = 1; i <= handlers; ++i) {
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        auto handler = readHandlers_[i - 1].second;
        handler();
      }
    }
    if (quit_) break;
    RunDueDelayed();
    if (quit_) break;
    RunDueTimers();
  }
  return true;
}

}  // namespace velmora::service
