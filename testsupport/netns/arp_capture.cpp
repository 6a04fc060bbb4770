/*
 * Opens the ARP watch on a namespace thread so that its socket belongs to that namespace. It then
 * filters what it hears for announcements of one address until enough arrive or time runs out.
 */
#include "testsupport/netns/arp_capture.h"

#include <poll.h>

namespace velmora::testing {

ArpCapture::ArpCapture(NetworkNamespace& ns, const std::string& interface) {
  const uint32_t index = ns.IndexOf(interface);
  // An unknown interface leaves watch_ null, so ok() is false and Announcements returns at once
  // with nothing.
  if (index == 0) return;
  ns.Run([&] { watch_ = netif::OpenArpWatch(index); });
}

std::vector<ArpPacket> ArpCapture::Announcements(uint32_t address, size_t count, std::chrono::milliseconds timeout) {
  std::vector<ArpPacket> heard;
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (watch_ && heard.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{watch_->Handle(), POLLIN, 0};
    // A poll timeout or error only loops back to recheck the time left.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    for (const auto& arp : watch_->Take()) {
      // Matches beyond `count` in the same batch are dropped.
      if (arp.Announces(address) && heard.size() < count) heard.push_back(arp);
    }
  }
  return heard;
}

}  // namespace velmora::testing
