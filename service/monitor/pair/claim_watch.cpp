#include "service/monitor/pair/claim_watch.h"

#include <poll.h>

#include <cerrno>

namespace velmora::pair {

ClaimWatch::ClaimWatch(uint32_t index, std::unique_ptr<netif::ArpWatch> watch, Handler handler)
    : index_(index), watch_(std::move(watch)), handler_(std::move(handler)), thread_([this] { Run(); }) {}

ClaimWatch::~ClaimWatch() {
  stop_.Signal();
  thread_.join();
}

void ClaimWatch::Run() {
  for (;;) {
    pollfd fds[2] = {{stop_.Handle(), POLLIN, 0}, {watch_->Handle(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[0].revents != 0) return;
    if (fds[1].revents & (POLLERR | POLLNVAL)) return;
    if (fds[1].revents & POLLIN) {
      for (const auto& arp : watch_->Take()) handler_(arp);
    }
  }
}

}  // namespace velmora::pair
