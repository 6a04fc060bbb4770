#pragma once
// The rtnetlink messages this layer sends and reads: requests are built whole (the socket stamps
// sequence number and port), replies are parsed with every length checked against the bytes
// that are really there.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/netif/netif.h"

namespace velmora::netif::rtnl {

// Requests, each a complete netlink message.
std::vector<uint8_t> LinkDumpRequest();
std::vector<uint8_t> LinkGetRequest(uint32_t index);
std::vector<uint8_t> AddressDumpRequest();  // IPv4 only
std::vector<uint8_t> AddressAddRequest(uint32_t index, uint32_t address, uint8_t prefixLength);
std::vector<uint8_t> AddressDeleteRequest(uint32_t index, uint32_t address, uint8_t prefixLength);
std::vector<uint8_t> LinkAdminRequest(uint32_t index, bool up);

// Whether a request asks for a dump (answered by a series of messages and a done message)
// rather than for one acknowledged change or object.
bool IsDumpRequest(std::span<const uint8_t> request);

// One message of a reply datagram.
struct Message {
  uint16_t type = 0;
  uint16_t flags = 0;
  uint32_t sequence = 0;
  uint32_t port = 0;
  std::span<const uint8_t> payload;  // the bytes after the netlink header
};

// Splits a datagram into its messages. False when a header claims more bytes than remain or
// fewer than a header; the messages before the bad one are kept in `out`.
bool SplitDatagram(std::span<const uint8_t> datagram, std::vector<Message>& out);

// The error code of an error (or acknowledgement) message: 0 for an acknowledgement, a
// negative errno otherwise. False when the payload is too short to hold it.
bool ErrorCode(std::span<const uint8_t> payload, int& code);

// A link message (RTM_NEWLINK) into an Interface. False when the fixed part is missing or an
// attribute runs past the end.
bool ParseLink(std::span<const uint8_t> payload, Interface& out);

// An address message (RTM_NEWADDR) into an Address. False as above, and for an address that is
// not IPv4 or has no address attribute.
bool ParseAddress(std::span<const uint8_t> payload, Address& out);

// The interface type for a kernel hardware type (ARPHRD_*).
uint32_t InterfaceTypeOf(uint16_t hardwareType);

// The operational status for the kernel's RFC 2863 state and the interface flags.
OperStatus OperStatusOf(uint8_t operState, uint32_t flags);

}  // namespace velmora::netif::rtnl
