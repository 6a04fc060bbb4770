/*
 * Runs one thread that waits on a stop event, the ARP watch and a wake event, hands the packets
 * heard to the handler, then asks the timer handler when to wake next.
 */
#include "service/monitor/pair/claim_watch.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace velmora::pair {

// The thread is started last, and thread_ is the last member declared, so every member Run reads
// is built before the thread starts.
ClaimWatch::ClaimWatch(uint32_t index, std::unique_ptr<netif::ArpWatch> watch, Handler handler, Timer timer)
    : index_(index),
      watch_(std::move(watch)),
      handler_(std::move(handler)),
      timer_(std::move(timer)),
      thread_([this] { Run(); }) {}

ClaimWatch::~ClaimWatch() {
  stop_.Signal();
  thread_.join();
}

void ClaimWatch::Run() {
  int timeout = 0;  // the timer handler first: a check may be under way already
  for (;;) {
    pollfd fds[3] = {{stop_.Handle(), POLLIN, 0}, {watch_->Handle(), POLLIN, 0}, {wake_.Handle(), POLLIN, 0}};
    if (::poll(fds, 3, timeout) < 0 && errno != EINTR) return;
    if (fds[0].revents != 0) return;
    if (fds[1].revents & (POLLERR | POLLNVAL)) return;
    if (fds[1].revents & POLLIN) {
      for (const auto& arp : watch_->Take()) handler_(arp);
    }
    if (fds[2].revents & POLLIN) wake_.Drain();
    const auto due = timer_();
    // With no due time the wait is endless (-1) until a packet, a wake or the stop; a longer wait
    // is clamped to the int that poll takes.
    timeout = due ? static_cast<int>(std::min<int64_t>(due->count(), std::numeric_limits<int>::max())) : -1;
  }
}

}  // namespace velmora::pair
