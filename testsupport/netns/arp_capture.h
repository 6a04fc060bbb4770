#pragma once
// The ARP packets that reach one interface of a test's network namespace, caught by a packet
// socket the test opens there: what a neighbour on that link would hear.
//
//   ArpCapture capture(ns, "vA");
//   ASSERT_TRUE(capture.ok());
//   ... const auto heard = capture.Announcements(address, 6, 5s);

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/netns/network_namespace.h"

namespace velmora::testing {

struct ArpPacket {
  uint16_t operation = 0;  // 1 request, 2 reply
  std::array<uint8_t, 6> senderHardware{};
  uint32_t sender = 0;  // network byte order
  std::array<uint8_t, 6> targetHardware{};
  uint32_t target = 0;
  // An announcement of its sender address: sender and target address are the same.
  bool Announces(uint32_t address) const { return sender == address && target == address; }
};

class ArpCapture {
 public:
  ArpCapture(NetworkNamespace& ns, const std::string& interface);
  ~ArpCapture();
  ArpCapture(const ArpCapture&) = delete;
  ArpCapture& operator=(const ArpCapture&) = delete;

  bool ok() const { return fd_ >= 0; }

  // Waits up to `timeout` until `count` announcements of `address` arrived; the announcements
  // heard by then (fewer when time ran out). Other ARP packets are passed over.
  std::vector<ArpPacket> Announcements(uint32_t address, size_t count, std::chrono::milliseconds timeout);

 private:
  int fd_ = -1;
};

}  // namespace velmora::testing
