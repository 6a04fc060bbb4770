#pragma once
// The ARP packets that reach one interface of a test's network namespace, caught by the ARP watch
// of the netif layer opened there: what a neighbour on that link would hear.
//
//   ArpCapture capture(ns, "vA");
//   ASSERT_TRUE(capture.ok());
//   ... const auto heard = capture.Announcements(address, 6, 5s);

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/netif/arp_watch.h"
#include "testsupport/netns/network_namespace.h"

namespace velmora::testing {

using ArpPacket = netif::HeardArp;

class ArpCapture {
 public:
  ArpCapture(NetworkNamespace& ns, const std::string& interface);
  ArpCapture(const ArpCapture&) = delete;
  ArpCapture& operator=(const ArpCapture&) = delete;

  bool ok() const { return watch_ != nullptr; }

  // Waits up to `timeout` until `count` announcements of `address` arrived; the announcements
  // heard by then (fewer when time ran out). Other ARP packets are passed over.
  std::vector<ArpPacket> Announcements(uint32_t address, size_t count, std::chrono::milliseconds timeout);

 private:
  std::unique_ptr<netif::ArpWatch> watch_;
};

}  // namespace velmora::testing
