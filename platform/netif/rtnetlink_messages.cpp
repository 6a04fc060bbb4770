/*
 * Builds rtnetlink requests as byte vectors and parses reply payloads. A request starts with
 * StartMessage, gains a fixed body through Append and attributes through AppendAttribute, each
 * padded to four bytes; FinishMessage writes the total length last, and NetlinkTransact later
 * fills in sequence and port. Replies pass through SplitDatagram and ErrorCode. Link and address
 * payloads are walked by ForEachAttribute, which bounds every attribute by the bytes present, into
 * Interface and Address values. InterfaceTypeOf and OperStatusOf translate kernel codes into
 * interface-table values.
 */
#include "platform/netif/rtnetlink_messages.h"

#include <linux/if.h>
#include <linux/if_addr.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstring>
#include <string>

#include "platform/netif/ipv4_mask.h"

namespace velmora::netif::rtnl {

namespace {

// Rounds up to a multiple of four, netlink's alignment: 5 becomes 8, and 8 stays 8.
constexpr size_t Align(size_t n) { return (n + 3) & ~size_t{3}; }

constexpr size_t kHeaderSize = sizeof(nlmsghdr);
static_assert(kHeaderSize == 16);

template <typename T>
void Append(std::vector<uint8_t>& out, const T& value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof(T));
  // resize pads with zero bytes so that the next field starts aligned.
  out.resize(Align(out.size()));
}

void AppendAttribute(std::vector<uint8_t>& out, uint16_t type, const void* data, size_t size) {
  rtattr attribute{};
  // The length counts the 4-byte header and the data but not the padding. A 4-byte address gives
  // 8; the 1-byte protocol mark gives 5, which is then padded to 8.
  attribute.rta_len = static_cast<unsigned short>(sizeof(rtattr) + size);
  attribute.rta_type = type;
  const auto* header = reinterpret_cast<const uint8_t*>(&attribute);
  out.insert(out.end(), header, header + sizeof attribute);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
  out.resize(Align(out.size()));
}

// Starts a message with its header; FinishMessage fills in the length.
std::vector<uint8_t> StartMessage(uint16_t type, uint16_t flags) {
  nlmsghdr header{};
  header.nlmsg_type = type;
  header.nlmsg_flags = static_cast<uint16_t>(NLM_F_REQUEST | flags);
  std::vector<uint8_t> out;
  Append(out, header);
  return out;
}

std::vector<uint8_t> FinishMessage(std::vector<uint8_t> message) {
  const auto length = static_cast<uint32_t>(message.size());
  // The length is written last because it must cover every byte appended after the header.
  std::memcpy(message.data() + offsetof(nlmsghdr, nlmsg_len), &length, sizeof length);
  return message;
}

std::vector<uint8_t> AddressChange(uint16_t type, uint16_t flags, uint32_t index, uint32_t address,
                                   uint8_t prefixLength) {
  // NLM_F_ACK makes the kernel answer even a successful change, and that answer is what ends
  // NetlinkTransact for a non-dump request.
  auto message = StartMessage(type, static_cast<uint16_t>(NLM_F_ACK | flags));
  ifaddrmsg body{};
  body.ifa_family = AF_INET;
  body.ifa_prefixlen = prefixLength;
  body.ifa_scope = RT_SCOPE_UNIVERSE;
  body.ifa_index = index;
  Append(message, body);
  // Both attributes carry the same address, as for an address with no separate peer.
  AppendAttribute(message, IFA_LOCAL, &address, sizeof address);
  AppendAttribute(message, IFA_ADDRESS, &address, sizeof address);
  return message;
}

// Walks the attributes that follow a fixed part of `fixedSize` bytes, calling `use` for each.
template <typename Use>
bool ForEachAttribute(std::span<const uint8_t> payload, size_t fixedSize, Use use) {
  // Attributes begin at the aligned end of the fixed part.
  size_t position = Align(fixedSize);
  if (payload.size() < fixedSize) return false;
  while (position + sizeof(rtattr) <= payload.size()) {
    rtattr attribute;
    std::memcpy(&attribute, payload.data() + position, sizeof attribute);
    // Rejects a length shorter than a header or one that reaches past the payload, so the subspan
    // below stays inside it. When the last attribute's padding is absent, the loop simply ends.
    if (attribute.rta_len < sizeof(rtattr) || attribute.rta_len > payload.size() - position)
      return false;
    // The mask strips the nested and byte-order flag bits, so callers see the bare type.
    use(static_cast<uint16_t>(attribute.rta_type & NLA_TYPE_MASK),
        payload.subspan(position + sizeof(rtattr), attribute.rta_len - sizeof(rtattr)));
    position += Align(attribute.rta_len);
  }
  return true;
}

std::string TextOf(std::span<const uint8_t> data) {
  std::string text(data.begin(), data.end());
  // Cuts at the first zero, dropping the name's terminator; data without a zero is kept whole.
  text.resize(std::strlen(text.c_str()));  // up to the first zero
  return text;
}

}  // namespace

std::vector<uint8_t> LinkDumpRequest() {
  auto message = StartMessage(RTM_GETLINK, NLM_F_DUMP);
  ifinfomsg body{};
  body.ifi_family = AF_UNSPEC;
  Append(message, body);
  return FinishMessage(std::move(message));
}

std::vector<uint8_t> LinkGetRequest(uint32_t index) {
  auto message = StartMessage(RTM_GETLINK, NLM_F_ACK);
  ifinfomsg body{};
  body.ifi_family = AF_UNSPEC;
  body.ifi_index = static_cast<int>(index);
  Append(message, body);
  return FinishMessage(std::move(message));
}

std::vector<uint8_t> AddressDumpRequest() {
  auto message = StartMessage(RTM_GETADDR, NLM_F_DUMP);
  ifaddrmsg body{};
  body.ifa_family = AF_INET;
  Append(message, body);
  return FinishMessage(std::move(message));
}

std::vector<uint8_t> AddressAddRequest(uint32_t index, uint32_t address, uint8_t prefixLength) {
  // Refuses to replace an address that is already there, so that an address the administrator
  // set is never taken over (and later deleted) as if this system had added it; and marks the
  // address, so that a later run tells it from one the administrator set.
  auto message = AddressChange(RTM_NEWADDR, NLM_F_CREATE | NLM_F_EXCL, index, address, prefixLength);
  if (prefixLength <= 30) {
    const uint32_t broadcast = address | ~PrefixToMask(prefixLength);
    AppendAttribute(message, IFA_BROADCAST, &broadcast, sizeof broadcast);
  }
  AppendAttribute(message, IFA_PROTO, &kAddedAddressProtocol, sizeof kAddedAddressProtocol);
  return FinishMessage(std::move(message));
}

std::vector<uint8_t> AddressDeleteRequest(uint32_t index, uint32_t address, uint8_t prefixLength) {
  return FinishMessage(AddressChange(RTM_DELADDR, 0, index, address, prefixLength));
}

std::vector<uint8_t> LinkAdminRequest(uint32_t index, bool up) {
  auto message = StartMessage(RTM_NEWLINK, NLM_F_ACK);
  ifinfomsg body{};
  body.ifi_family = AF_UNSPEC;
  body.ifi_index = static_cast<int>(index);
  body.ifi_flags = up ? IFF_UP : 0;
  // ifi_change limits the change to the up flag, leaving the interface's other flags as they are.
  body.ifi_change = IFF_UP;
  Append(message, body);
  return FinishMessage(std::move(message));
}

bool IsDumpRequest(std::span<const uint8_t> request) {
  if (request.size() < kHeaderSize) return false;
  nlmsghdr header;
  std::memcpy(&header, request.data(), sizeof header);
  // NLM_F_DUMP is two bits, root and match, and both must be set.
  return (header.nlmsg_flags & NLM_F_DUMP) == NLM_F_DUMP;
}

bool SplitDatagram(std::span<const uint8_t> datagram, std::vector<Message>& out) {
  size_t position = 0;
  while (position < datagram.size()) {
    if (datagram.size() - position < kHeaderSize) return false;
    nlmsghdr header;
    std::memcpy(&header, datagram.data() + position, sizeof header);
    if (header.nlmsg_len < kHeaderSize || header.nlmsg_len > datagram.size() - position) return false;
    Message message;
    message.type = header.nlmsg_type;
    message.flags = header.nlmsg_flags;
    message.sequence = header.nlmsg_seq;
    message.port = header.nlmsg_pid;
    message.payload = datagram.subspan(position + kHeaderSize, header.nlmsg_len - kHeaderSize);
    out.push_back(message);
    // The last message of a datagram may lack its padding; position then passes the end and the
    // loop stops.
    position += Align(header.nlmsg_len);
  }
  return true;
}

bool ErrorCode(std::span<const uint8_t> payload, int& code) {
  if (payload.size() < sizeof(int)) return false;
  // The error code is the first field of the error payload; the echoed request that follows it is
  // not read.
  std::memcpy(&code, payload.data(), sizeof code);
  return true;
}

bool ParseLink(std::span<const uint8_t> payload, Interface& out) {
  if (payload.size() < sizeof(ifinfomsg)) return false;
  ifinfomsg body;
  std::memcpy(&body, payload.data(), sizeof body);
  // A non-positive index names no interface and would become a huge value once cast to unsigned
  // below.
  if (body.ifi_index <= 0) return false;
  Interface result;
  result.index = static_cast<uint32_t>(body.ifi_index);
  result.type = InterfaceTypeOf(body.ifi_type);
  result.adminUp = (body.ifi_flags & IFF_UP) != 0;
  result.loopback = (body.ifi_flags & IFF_LOOPBACK) != 0;
  result.pointToPoint = (body.ifi_flags & IFF_POINTOPOINT) != 0;
  // Stays unknown when the attribute is absent, which sends OperStatusOf to the carrier flag.
  uint8_t operState = IF_OPER_UNKNOWN;
  const bool ok = ForEachAttribute(payload, sizeof body, [&](uint16_t type, std::span<const uint8_t> data) {
    switch (type) {
      case IFLA_IFNAME:
        result.name = TextOf(data);
        break;
      case IFLA_ADDRESS:
        result.hardwareAddress.assign(data.begin(), data.end());
        break;
      case IFLA_OPERSTATE:
        if (!data.empty()) operState = data[0];
        break;
      default:
        break;
    }
  });
  if (!ok) return false;
  result.operStatus = OperStatusOf(operState, body.ifi_flags);
  // Linux gives interfaces short names rather than descriptions; the name is what an
  // administrator knows the interface by.
  result.description = result.name;
  // The result is built apart and moved in only here, so on failure `out` is left untouched.
  out = std::move(result);
  return true;
}

bool ParseAddress(std::span<const uint8_t> payload, Address& out) {
  if (payload.size() < sizeof(ifaddrmsg)) return false;
  ifaddrmsg body;
  std::memcpy(&body, payload.data(), sizeof body);
  if (body.ifa_family != AF_INET || body.ifa_prefixlen > 32) return false;
  bool haveLocal = false, haveAddress = false, marked = false;
  uint32_t local = 0, address = 0;
  const bool ok = ForEachAttribute(payload, sizeof body, [&](uint16_t type, std::span<const uint8_t> data) {
    // The mark is a single byte; any other protocol leaves the address unmarked.
    if (type == IFA_PROTO && data.size() == 1) marked = data[0] == kAddedAddressProtocol;
    // Address attributes of any size other than four bytes are skipped rather than rejected.
    if (data.size() != sizeof(uint32_t)) return;
    if (type == IFA_LOCAL) {
      std::memcpy(&local, data.data(), sizeof local);
      haveLocal = true;
    } else if (type == IFA_ADDRESS) {
      std::memcpy(&address, data.data(), sizeof address);
      haveAddress = true;
    }
  });
  // A message with neither address attribute describes no usable address and is rejected.
  if (!ok || (!haveLocal && !haveAddress)) return false;
  out.index = body.ifa_index;
  // On a point-to-point link the address attribute is the peer's; the local one is ours.
  out.address = haveLocal ? local : address;
  out.prefixLength = body.ifa_prefixlen;
  out.addedHere = marked;
  return true;
}

// Hardware types not listed become kOther; ARPHRD_NONE, reported by devices without a link-layer
// header, counts as a tunnel.
uint32_t InterfaceTypeOf(uint16_t hardwareType) {
  switch (hardwareType) {
    case ARPHRD_ETHER:
    case ARPHRD_EETHER:
      return iftype::kEthernet;
    case ARPHRD_IEEE802_TR:
      return iftype::kTokenRing;
    case ARPHRD_FDDI:
      return iftype::kFddi;
    case ARPHRD_PPP:
      return iftype::kPpp;
    case ARPHRD_LOOPBACK:
      return iftype::kLoopback;
    case ARPHRD_SLIP:
    case ARPHRD_CSLIP:
    case ARPHRD_SLIP6:
    case ARPHRD_CSLIP6:
      return iftype::kSlip;
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE:
    case ARPHRD_IP6GRE:
    case ARPHRD_NONE:
      return iftype::kTunnel;
    case ARPHRD_INFINIBAND:
      return iftype::kInfiniband;
    default:
      return iftype::kOther;
  }
}

OperStatus OperStatusOf(uint8_t operState, uint32_t flags) {
  // The administrative state is checked first: a down interface is NonOperational whatever its
  // operational state says.
  if ((flags & IFF_UP) == 0) return OperStatus::NonOperational;
  switch (operState) {
    case IF_OPER_UP:
      return OperStatus::Operational;
    case IF_OPER_DORMANT:
    case IF_OPER_TESTING:
      return OperStatus::Connecting;
    case IF_OPER_NOTPRESENT:
      return OperStatus::Unreachable;
    case IF_OPER_DOWN:
    case IF_OPER_LOWERLAYERDOWN:
      return OperStatus::Disconnected;
    default:
      // Drivers that do not report a state (the loopback interface among them): the carrier
      // flag tells whether traffic passes.
      return (flags & IFF_LOWER_UP) != 0 ? OperStatus::Operational : OperStatus::Disconnected;
  }
}

}  // namespace velmora::netif::rtnl
