// The machine's interfaces over rtnetlink.

#include <linux/rtnetlink.h>

#include <algorithm>
#include <cerrno>

#include "platform/netif/gratuitous_arp.h"
#include "platform/netif/netif.h"
#include "platform/netif/netlink_socket.h"
#include "platform/netif/rtnetlink_messages.h"

namespace velmora::netif {

namespace {

// A dump that a concurrent change interrupted is asked again, a few times.
int Dump(const std::vector<uint8_t>& request, std::vector<NetlinkReply>& replies) {
  // Starts at -EINTR so the loop runs at least once. It stops at the first other result, and after
  // five interrupted attempts it returns -EINTR itself.
  int code = -EINTR;
  for (int attempt = 0; attempt < 5 && code == -EINTR; ++attempt) code = NetlinkTransact(request, replies);
  return code;
}

class RtnetlinkNetif final : public Netif {
 public:
  bool ListInterfaces(std::vector<Interface>& out) override {
    std::vector<NetlinkReply> replies;
    if (Dump(rtnl::LinkDumpRequest(), replies) != 0) return false;
    // `out` is cleared only after a successful dump, so a failure leaves it as it was. Messages
    // that fail to parse are skipped rather than failing the whole list.
    out.clear();
    for (const auto& reply : replies) {
      Interface row;
      if (reply.type == RTM_NEWLINK && rtnl::ParseLink(reply.payload, row)) out.push_back(std::move(row));
    }
    return true;
  }

  bool GetInterface(uint32_t index, Interface& out) override {
    // The kernel's index field is a signed int, so an index above 0x7FFFFFFF cannot be sent as it
    // is; zero names no interface.
    if (index == 0 || index > 0x7FFFFFFF) return false;
    std::vector<NetlinkReply> replies;
    if (NetlinkTransact(rtnl::LinkGetRequest(index), replies) != 0) return false;
    for (const auto& reply : replies) {
      Interface row;
      // The index is compared too, so a reply about another interface is never taken for this one.
      if (reply.type == RTM_NEWLINK && rtnl::ParseLink(reply.payload, row) && row.index == index) {
        out = std::move(row);
        return true;
      }
    }
    return false;
  }

  bool ListAddresses(std::vector<Address>& out) override {
    std::vector<NetlinkReply> replies;
    if (Dump(rtnl::AddressDumpRequest(), replies) != 0) return false;
    out.clear();
    for (const auto& reply : replies) {
      Address row;
      if (reply.type == RTM_NEWADDR && rtnl::ParseAddress(reply.payload, row)) out.push_back(row);
    }
    return true;
  }

  ChangeResult AddAddress(uint32_t index, uint32_t address, uint8_t prefixLength) override {
    return Change(rtnl::AddressAddRequest(index, address, prefixLength), index, prefixLength);
  }

  ChangeResult DeleteAddress(uint32_t index, uint32_t address, uint8_t prefixLength) override {
    return Change(rtnl::AddressDeleteRequest(index, address, prefixLength), index, prefixLength);
  }

  ChangeResult SetAdminUp(uint32_t index, bool up) override {
    // A prefix length of 0 keeps Change's prefix check from affecting a link request.
    return Change(rtnl::LinkAdminRequest(index, up), index, 0);
  }

  bool AnnounceAddress(uint32_t index, uint32_t address) override {
    HardwareAddress hardware;
    // Short-circuits: nothing is sent unless the interface is Ethernet with a six-byte hardware
    // address.
    return EthernetAddressOf(index, hardware) && SendGratuitousArp(index, hardware, address);
  }

  bool ProbeAddress(uint32_t index, uint32_t address) override {
    HardwareAddress hardware;
    return EthernetAddressOf(index, hardware) && SendArpProbe(index, hardware, address);
  }

  std::unique_ptr<ArpWatch> WatchArp(uint32_t index) override { return OpenArpWatch(index); }

 private:
  // The hardware address of an Ethernet interface; false for any other interface.
  bool EthernetAddressOf(uint32_t index, HardwareAddress& hardware) {
    Interface row;
    if (!GetInterface(index, row) || row.type != iftype::kEthernet || row.hardwareAddress.size() != hardware.size()) {
      return false;
    }
    std::copy(row.hardwareAddress.begin(), row.hardwareAddress.end(), hardware.begin());
    return true;
  }

  // The kernel's answer to the change, as its error number.
  static ChangeResult Change(std::vector<uint8_t> request, uint32_t index, uint8_t prefixLength) {
    // These checks run only after the request is built. An out-of-range index gives ENODEV, and a
    // prefix above 32 gives EINVAL.
    if (index == 0 || index > 0x7FFFFFFF) return {ENODEV};
    if (prefixLength > 32) return {EINVAL};
    std::vector<NetlinkReply> replies;
    // NetlinkTransact returns 0 or a negative errno; negating it gives the positive errno that
    // ChangeResult holds, with 0 meaning done.
    return {-NetlinkTransact(std::move(request), replies)};
  }
};

}  // namespace

Netif& SystemNetif() {
  // A function-local static is initialized once even when first calls run concurrently; the object
  // holds no state, so all callers share it.
  static RtnetlinkNetif system;
  return system;
}

}  // namespace velmora::netif
