/*
 * Wraps a netif::Netif, the system's own or one passed in, around one bound interface index and
 * one kept context. SelectByMac or AdoptAddress sets the index. GetAddressByFilter and AddAddress
 * fail without it, and HasAddress and HasOwnAddress answer false while it is 0. AddAddress and
 * AdoptAddress register the address in the process-wide AddressContexts and keep its number.
 * DeleteAddress looks the number up there, has the system delete the address and then forgets it.
 * Each path that calls Fail stores its reason and returns false as the result.
 */
#include "plugins/common/net_interface/net_interface.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/netif/ipv4_mask.h"
#include "plugins/common/net_interface/address_contexts.h"
#include "plugins/common/net_interface/interface_list_text.h"
#include "plugins/common/net_interface/physical_address.h"

namespace velmora::net_interface {

namespace {

// The addresses of one interface, lowest first.
bool SortedAddressesOf(netif::Netif& system, uint32_t index, std::vector<netif::Address>& out) {
  std::vector<netif::Address> all;
  if (!system.ListAddresses(all)) return false;
  out.clear();
  std::copy_if(all.begin(), all.end(), std::back_inserter(out),
               [index](const netif::Address& row) { return row.index == index; });
  std::stable_sort(out.begin(), out.end(), [](const netif::Address& a, const netif::Address& b) {
    return ntohl(a.address) < ntohl(b.address);
  });
  return true;
}

// Interfaces that must never receive or lose the production address.
bool IsLoopbackOrPointToPoint(const netif::Interface& row) {
  return row.loopback || row.pointToPoint || row.type == netif::iftype::kLoopback ||
         row.type == netif::iftype::kPpp || row.type == netif::iftype::kSlip;
}

const char* const kTableUnreadable = "the interface table could not be read";
const char* const kNotBound = "no interface is chosen";

}  // namespace

// The Netif is held by pointer, so one passed in must outlive this object and every copy of it.
NetInterface::NetInterface() : system_(&netif::SystemNetif()) {}

NetInterface::NetInterface(netif::Netif& system) : system_(&system) {}

NetInterface NetInterface::FromContext(uint32_t context) { return FromContext(context, netif::SystemNetif()); }

// The object stays unbound (index 0), so only the deleting operations and ContextNames are of use.
// DeleteAddress takes the interface from the registry entry.
NetInterface NetInterface::FromContext(uint32_t context, netif::Netif& system) {
  NetInterface object(system);
  object.context_ = context;
  return object;
}

bool NetInterface::Fail(std::string why) {
  failure_ = std::move(why);
  return false;
}

std::string NetInterface::NameOf(uint32_t index) {
  netif::Interface row;
  return system_->GetInterface(index, row) ? row.name : "interface " + std::to_string(index);
}

bool NetInterface::SelectByMac(std::string_view macText, bool operationalOnly) {
  // Cleared first, so a failed selection leaves the object unbound rather than on an earlier
  // interface.
  index_ = 0;
  std::vector<uint8_t> wanted;
  const std::string quoted = "\"" + std::string(macText) + "\"";
  if (!DecodeMacText(macText, wanted)) return Fail("the physical address " + quoted + " is not hexadecimal");
  std::vector<netif::Interface> rows;
  if (!system_->ListInterfaces(rows)) return Fail(kTableUnreadable);
  // The first match in table order wins. "00" and "" decode to no bytes, which match the first row
  // whose address is empty or all zero.
  const auto match = std::find_if(rows.begin(), rows.end(),
                                  [&](const netif::Interface& row) { return PhysicalAddressOf(row) == wanted; });
  if (match == rows.end()) return Fail("no interface has the physical address " + quoted);
  if (operationalOnly && !netif::IsOperational(match->operStatus)) {
    return Fail(match->name + " (" + quoted + ") cannot pass traffic");
  }
  index_ = match->index;
  return true;
}

bool NetInterface::GetFirstAddress(uint32_t& address, uint32_t& mask) {
  // A zero filter mask makes every address match, so the first of the sorted list, the lowest, is
  // returned.
  return GetAddressByFilter({0, 0, 0, 0}, {0, 0, 0, 0}, address, mask);
}

bool NetInterface::HasOwnAddress(uint32_t address) {
  if (index_ == 0) return false;
  std::vector<netif::Address> rows;
  if (!SortedAddressesOf(*system_, index_, rows)) return false;
  // The mask is not compared, and rows this system added do not count.
  return std::any_of(rows.begin(), rows.end(),
                     [&](const netif::Address& row) { return row.address == address && !row.addedHere; });
}

bool NetInterface::GetAddressByFilter(const std::array<uint8_t, 4>& value, const std::array<uint8_t, 4>& filterMask,
                                      uint32_t& address, uint32_t& mask) {
  if (index_ == 0) return Fail(kNotBound);
  std::vector<netif::Address> rows;
  if (!SortedAddressesOf(*system_, index_, rows)) return Fail(kTableUnreadable);
  for (const auto& row : rows) {
    std::array<uint8_t, 4> octets;
    std::memcpy(octets.data(), &row.address, 4);  // network order: the first octet first
    bool matches = true;
    for (size_t k = 0; k < 4; ++k) matches &= (octets[k] & filterMask[k]) == value[k];
    if (matches) {
      address = row.address;
      mask = row.Mask();
      return true;
    }
  }
  return Fail(NameOf(index_) + " has no IPv4 address that fits");
}

bool NetInterface::HasAddress(uint32_t address, uint32_t mask) {
  if (index_ == 0) return false;
  std::vector<netif::Address> rows;
  if (!SortedAddressesOf(*system_, index_, rows)) return false;
  return std::any_of(rows.begin(), rows.end(),
                     [&](const netif::Address& row) { return row.address == address && row.Mask() == mask; });
}

bool NetInterface::AddAddress(uint32_t address, uint32_t mask) {
  uint8_t prefixLength = 0;
  if (index_ == 0) return Fail(kNotBound);
  if (address == 0 || mask == 0 || !netif::MaskToPrefix(mask, prefixLength)) {
    return Fail(netif::AddressText(address, mask) + " is no address with a contiguous mask");
  }
  netif::Interface row;
  if (!system_->GetInterface(index_, row)) return Fail("interface " + std::to_string(index_) + " is gone");
  if (IsLoopbackOrPointToPoint(row))
    return Fail(row.name + " takes no production address (loopback or point-to-point)");
  // Only now is the system called. On refusal no context is registered and context_ keeps its old
  // value.
  if (const auto done = system_->AddAddress(index_, address, prefixLength); !done) {
    return Fail(row.name + " refused " + netif::AddressText(address, mask) + ": " + done.Text());
  }
  context_ = AddressContexts::Instance().Register({index_, address, prefixLength});
  return true;
}

bool NetInterface::AdoptAddress(uint32_t index, uint32_t address, uint32_t mask) {
  uint8_t prefixLength = 0;
  if (index == 0 || address == 0 || !netif::MaskToPrefix(mask, prefixLength)) {
    return Fail(netif::AddressText(address, mask) + " is no address with a contiguous mask");
  }
  // Cleared before the lookup, so any later failure leaves the object unbound.
  index_ = 0;
  std::vector<netif::Address> rows;
  if (!SortedAddressesOf(*system_, index, rows)) return Fail(kTableUnreadable);
  const auto held = std::find_if(rows.begin(), rows.end(), [&](const netif::Address& row) {
    return row.address == address && row.prefixLength == prefixLength;
  });
  if (held == rows.end()) return Fail(NameOf(index) + " does not hold " + netif::AddressText(address, mask));
  // An address the system did not add is never adopted, so no context can ever delete it.
  if (!held->addedHere) {
    return Fail(netif::AddressText(address, mask) + " is one of " + NameOf(index) + "'s own addresses: this system " +
                "did not add it");
  }
  index_ = index;
  context_ = AddressContexts::Instance().Register({index_, address, prefixLength});
  return true;
}

bool NetInterface::ContextNames(uint32_t address, uint32_t mask) const {
  AddedAddress added;
  // The registry's prefix length is turned back into a mask, so 24 matches 255.255.255.0. A
  // forgotten context gives false.
  return context_ != 0 && AddressContexts::Instance().Find(context_, added) && added.address == address &&
         netif::PrefixToMask(added.prefixLength) == mask;
}

bool NetInterface::DeleteAddress(uint32_t context) {
  AddedAddress added;
  if (context == 0 || !AddressContexts::Instance().Find(context, added)) {
    return Fail("no address this service added is known by that context");
  }
  // The interface comes from the registry entry, not from index_, which is why an object made by
  // FromContext can delete.
  if (const auto done = system_->DeleteAddress(added.index, added.address, added.prefixLength); !done) {
    return Fail(NameOf(added.index) + " refused to delete " +
                netif::AddressText(added.address, netif::PrefixToMask(added.prefixLength)) + ": " + done.Text());
  }
  // Forgotten only after the system deleted the address, so a refused delete keeps the entry for
  // another try.
  AddressContexts::Instance().Forget(context);
  return true;
}

bool NetInterface::DeleteAddedAddress() {
  if (context_ == 0) return Fail("this service added no address here");
  if (!DeleteAddress(context_)) return false;
  context_ = 0;
  return true;
}

bool NetInterface::SetInterfaceUp(uint32_t index, bool up) {
  netif::Interface row;
  if (!system_->GetInterface(index, row)) return Fail("no interface has the index " + std::to_string(index));
  if (!up && IsLoopbackOrPointToPoint(row))
    return Fail(row.name + " is never switched off (loopback or point-to-point)");
  if (const auto done = system_->SetAdminUp(index, up); !done) {
    return Fail(row.name + " refused to switch " + (up ? "on" : "off") + ": " + done.Text());
  }
  return true;
}

int32_t NetInterface::CountInterfaces() {
  std::vector<netif::Interface> rows;
  if (!system_->ListInterfaces(rows)) {
    Fail(kTableUnreadable);
    return 0;
  }
  // Three rows give 2. An empty table gives -1, and an unreadable one gives 0.
  return static_cast<int32_t>(rows.size()) - 1;
}

bool NetInterface::ListInterfaces(std::string& text) {
  std::vector<netif::Interface> rows;
  // Neither false path calls Fail, so Failure() still holds an earlier reason, and text is left
  // unchanged.
  if (!system_->ListInterfaces(rows)) return false;
  std::string built = InterfaceListText(rows);
  if (built.empty()) return false;
  text = std::move(built);
  return true;
}

}  // namespace velmora::net_interface
