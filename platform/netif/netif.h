#pragma once
// The machine's network interfaces and their IPv4 addresses: reading the interface and address
// tables, adding and deleting an address, switching an interface up and down, announcing an
// address that moved here, asking who holds an address, and watching what an interface hears of ARP.
//
// `Netif` is the small interface the rest of the system uses; `SystemNetif()` is the real one
// over rtnetlink, and `FakeNetif` (fake_netif.h) stands in for it where logic is tested without
// root or network. Every call works on the network namespace of the calling thread at the time
// of the call (each call opens a socket of its own), and never throws.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/netif/arp_watch.h"

namespace velmora::netif {

// Interface types, as the IANA ifType numbers that management tools and the interface list show.
namespace iftype {
inline constexpr uint32_t kOther = 1;
inline constexpr uint32_t kEthernet = 6;
inline constexpr uint32_t kTokenRing = 9;
inline constexpr uint32_t kFddi = 15;
inline constexpr uint32_t kPpp = 23;
inline constexpr uint32_t kLoopback = 24;
inline constexpr uint32_t kSlip = 28;
inline constexpr uint32_t kTunnel = 131;
inline constexpr uint32_t kInfiniband = 199;
}  // namespace iftype

// Operational state, in the order of the classic interface table's values (0 to 5).
enum class OperStatus : uint32_t {
  NonOperational = 0,  // switched off by the administrator
  Unreachable = 1,     // the device is not present
  Disconnected = 2,    // no carrier, or a lower layer is down
  Connecting = 3,      // dormant or testing
  Connected = 4,
  Operational = 5,
};

// Whether traffic can pass (Connected or Operational).
bool IsOperational(OperStatus status);

struct Interface {
  uint32_t index = 0;
  std::string name;                      // the kernel's name, such as "eth0"
  std::string description;               // what the interface list shows for it
  std::vector<uint8_t> hardwareAddress;  // as the kernel reports it; empty when there is none
  uint32_t type = iftype::kOther;        // an iftype value
  OperStatus operStatus = OperStatus::NonOperational;
  bool adminUp = false;
  bool loopback = false;
  bool pointToPoint = false;
};

// The mark this system puts on every address it adds: the kernel's address protocol field
// (IFA_PROTO, kept since Linux 5.18), which stays with the address when the process that added it
// is gone. An address without it was configured by the administrator or another program.
inline constexpr uint8_t kAddedAddressProtocol = 86;

// One IPv4 address of an interface. Address and mask are in network byte order.
struct Address {
  uint32_t index = 0;  // the interface's index
  uint32_t address = 0;
  uint8_t prefixLength = 0;
  bool addedHere = false;  // it carries this system's mark: one of its runs added it
  uint32_t Mask() const;
};

// What a change asked of the system came to: done, or the system's error number, whose text says
// why (the kernel's netlink error for an address or link change).
struct ChangeResult {
  int error = 0;  // 0 when done; otherwise an errno value
  explicit operator bool() const { return error == 0; }
  // The system's text for the error, such as "File exists"; empty when done.
  std::string Text() const;
};

class Netif {
 public:
  virtual ~Netif() = default;

  // Every interface, in the kernel's order (ascending index).
  virtual bool ListInterfaces(std::vector<Interface>& out) = 0;
  // One interface by index; false when there is none.
  virtual bool GetInterface(uint32_t index, Interface& out) = 0;
  // Every IPv4 address of every interface, in the kernel's order.
  virtual bool ListAddresses(std::vector<Address>& out) = 0;
  // Adds an address with its prefix length, marked as added here (kAddedAddressProtocol); fails
  // when the interface already holds it.
  virtual ChangeResult AddAddress(uint32_t index, uint32_t address, uint8_t prefixLength) = 0;
  // Deletes that address with that prefix length from the interface.
  virtual ChangeResult DeleteAddress(uint32_t index, uint32_t address, uint8_t prefixLength) = 0;
  // Switches the administrative state.
  virtual ChangeResult SetAdminUp(uint32_t index, bool up) = 0;
  // Tells the interface's network that the address is now here (gratuitous ARP); false for an
  // interface without an Ethernet hardware address or when the announcements cannot be sent.
  virtual bool AnnounceAddress(uint32_t index, uint32_t address) = 0;
  // Asks the interface's network whether another machine holds the address (an ARP probe, which
  // the interface may send while it holds the address itself); a holder's answer reaches the
  // interface's ARP watch as a reply to its hardware address. False as for AnnounceAddress.
  virtual bool ProbeAddress(uint32_t index, uint32_t address) = 0;
  // Starts watching the ARP packets that reach the interface with that index from other machines;
  // null when the watch cannot be opened.
  virtual std::unique_ptr<ArpWatch> WatchArp(uint32_t index) = 0;
};

// The machine's own interfaces, over rtnetlink. Safe to use from any thread.
Netif& SystemNetif();

}  // namespace velmora::netif
