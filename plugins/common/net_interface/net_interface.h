#pragma once
// One network interface of this machine, chosen by its physical (MAC) address: its IPv4
// addresses, adding and deleting an address, switching an interface on and off. Used by the
// fail-over code to take over and release the production address, and by the local-interface
// address source.
//
// A value object: one per use, never shared between threads. Every operation reports failure by
// its result and never throws; Failure() then says why, with the system's own error text where
// the system refused. Addresses and masks are in network byte order.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/netif/netif.h"

namespace velmora::net_interface {

class NetInterface {
 public:
  // Works on this machine's interfaces, or on the given ones (a fake in tests).
  NetInterface();
  explicit NetInterface(netif::Netif& system);

  // An object that holds the context of an address added earlier, so as to delete it.
  static NetInterface FromContext(uint32_t context);
  static NetInterface FromContext(uint32_t context, netif::Netif& system);

  uint32_t index() const { return index_; }      // 0: not bound
  uint32_t context() const { return context_; }  // 0: none

  // Binds to the first interface whose physical address is the one the MAC text names ("00" and
  // "" name an interface without one); with operationalOnly, an interface that cannot pass
  // traffic (switched off, no carrier, connecting) is refused.
  bool SelectByMac(std::string_view macText, bool operationalOnly);

  // The lowest address of the bound interface, with its mask.
  bool GetFirstAddress(uint32_t& address, uint32_t& mask);

  // Whether the bound interface holds the address (with any mask) as one of its own: one that
  // this system did not add (netif::Address::addedHere), set by the administrator or another
  // program.
  bool HasOwnAddress(uint32_t address);

  // The lowest address of the bound interface that matches a filter: octet k of the address
  // (k = 0 for the first of the dotted form) ANDed with mask byte k equals value byte k.
  bool GetAddressByFilter(const std::array<uint8_t, 4>& value, const std::array<uint8_t, 4>& filterMask,
                          uint32_t& address, uint32_t& mask);

  // Whether the bound interface holds exactly this address with this mask.
  bool HasAddress(uint32_t address, uint32_t mask);

  // Adds the address with its mask to the bound interface and keeps the context of the new
  // address. Refused without calling the system: no interface bound, a zero address or mask, a
  // mask that is not contiguous; and the loopback interface and point-to-point links never take
  // an address this way.
  bool AddAddress(uint32_t address, uint32_t mask);

  // Binds to the interface with that index and keeps a new context for an address it holds with
  // that mask and that an earlier run of this system added (it carries the mark AddAddress puts
  // on it), so that it can be deleted again as if this object had added it. False when the
  // interface does not hold it, or holds it as one of its own.
  bool AdoptAddress(uint32_t index, uint32_t address, uint32_t mask);

  // Whether the kept context names this address with this mask.
  bool ContextNames(uint32_t address, uint32_t mask) const;

  // Deletes the address added under the context.
  bool DeleteAddress(uint32_t context);
  // Deletes the address of the kept context (false when it is 0); the context becomes 0.
  bool DeleteAddedAddress();

  // Switches the administrative state of the interface with that index. The loopback interface
  // and point-to-point links are never switched off this way.
  bool SetInterfaceUp(uint32_t index, bool up);

  // The number of interfaces of this machine minus one; 0 when the table cannot be read.
  int32_t CountInterfaces();

  // InterfaceListText of this machine's interfaces; false when the table cannot be read or the
  // text is empty.
  bool ListInterfaces(std::string& text);

  // Why the last operation that failed did, such as "eth0 refused 10.0.0.5/24: File exists".
  const std::string& Failure() const { return failure_; }

 private:
  bool Fail(std::string why);
  // The interface's name for the texts of failures ("interface 7" when it cannot be read).
  std::string NameOf(uint32_t index);

  netif::Netif* system_;
  uint32_t index_ = 0;
  uint32_t context_ = 0;
  std::string failure_;
};

}  // namespace velmora::net_interface
