// Kernel replies go through these parsers; whatever the bytes, they must stay inside them.

#include <cstddef>
#include <cstdint>

#include "platform/netif/rtnetlink_messages.h"

// Passes each split message's payload to all three parsers, whatever its message type, and then
// the whole input as one bare payload. This way the parsers also meet bytes laid out for another
// kind of message, and for no message at all.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velmora::netif;
  std::vector<rtnl::Message> messages;
  rtnl::SplitDatagram(std::span<const uint8_t>(data, size), messages);
  for (const auto& message : messages) {
    Interface row;
    Address address;
    int code = 0;
    rtnl::ParseLink(message.payload, row);
    rtnl::ParseAddress(message.payload, address);
    rtnl::ErrorCode(message.payload, code);
  }
  Interface row;
  Address address;
  rtnl::ParseLink(std::span<const uint8_t>(data, size), row);
  rtnl::ParseAddress(std::span<const uint8_t>(data, size), address);
  return 0;
}
