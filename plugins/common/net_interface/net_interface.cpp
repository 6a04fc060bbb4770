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

}  // namespace

NetInterface::NetInterface() : system_(&netif::SystemNetif()) {}

NetInterface::NetInterface(netif::Netif& system) : system_(&system) {}

NetInterface NetInterface::FromContext(uint32_t context) { return FromContext(context, netif::SystemNetif()); }

NetInterface NetInterface::FromContext(uint32_t context, netif::Netif& system) {
  NetInterface object(system);
  object.context_ = context;
  return object;
}

bool NetInterface::SelectByMac(std::string_view macText, bool operationalOnly) {
  index_ = 0;
  std::vector<uint8_t> wanted;
  if (!DecodeMacText(macText, wanted)) return false;
  std::vector<netif::Interface> rows;
  if (!system_->ListInterfaces(rows)) return false;
  const auto match = std::find_if(rows.begin(), rows.end(),
                                  [&](const netif::Interface& row) { return PhysicalAddressOf(row) == wanted; });
  if (match == rows.end()) return false;
  if (operationalOnly && !netif::IsOperational(match->operStatus)) return false;
  index_ = match->index;
  return true;
}

bool NetInterface::GetFirstAddress(uint32_t& address, uint32_t& mask) {
  return GetAddressByFilter({0, 0, 0, 0}, {0, 0, 0, 0}, address, mask);
}

bool NetInterface::GetAddressByFilter(const std::array<uint8_t, 4>& value, const std::array<uint8_t, 4>& filterMask,
                                      uint32_t& address, uint32_t& mask) {
  if (index_ == 0) return false;
  std::vector<netif::Address> rows;
  if (!SortedAddressesOf(*system_, index_, rows)) return false;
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
  return false;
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
  if (index_ == 0 || address == 0 || mask == 0 || !netif::MaskToPrefix(mask, prefixLength)) return false;
  netif::Interface row;
  if (!system_->GetInterface(index_, row) || IsLoopbackOrPointToPoint(row)) return false;
  if (!system_->AddAddress(index_, address, prefixLength)) return false;
  context_ = AddressContexts::Instance().Register({index_, address, prefixLength});
  return true;
}

bool NetInterface::AnnounceAddress(uint32_t address) {
  return index_ != 0 && address != 0 && system_->AnnounceAddress(index_, address);
}

bool NetInterface::AdoptAddress(uint32_t index, uint32_t address, uint32_t mask) {
  uint8_t prefixLength = 0;
  if (index == 0 || address == 0 || !netif::MaskToPrefix(mask, prefixLength)) return false;
  index_ = index;
  if (!HasAddress(address, mask)) {
    index_ = 0;
    return false;
  }
  context_ = AddressContexts::Instance().Register({index_, address, prefixLength});
  return true;
}

bool NetInterface::ContextNames(uint32_t address, uint32_t mask) const {
  AddedAddress added;
  return context_ != 0 && AddressContexts::Instance().Find(context_, added) && added.address == address &&
         netif::PrefixToMask(added.prefixLength) == mask;
}

bool NetInterface::DeleteAddress(uint32_t context) {
  AddedAddress added;
  if (context == 0 || !AddressContexts::Instance().Find(context, added)) return false;
  if (!system_->DeleteAddress(added.index, added.address, added.prefixLength)) return false;
  AddressContexts::Instance().Forget(context);
  return true;
}

bool NetInterface::DeleteAddedAddress() {
  if (context_ == 0 || !DeleteAddress(context_)) return false;
  context_ = 0;
  return true;
}

bool NetInterface::SetInterfaceUp(uint32_t index, bool up) {
  netif::Interface row;
  if (!system_->GetInterface(index, row)) return false;
  if (!up && IsLoopbackOrPointToPoint(row)) return false;
  return system_->SetAdminUp(index, up);
}

int32_t NetInterface::CountInterfaces() {
  std::vector<netif::Interface> rows;
  if (!system_->ListInterfaces(rows)) return 0;
  return static_cast<int32_t>(rows.size()) - 1;
}

bool NetInterface::ListInterfaces(std::string& text) {
  std::vector<netif::Interface> rows;
  if (!system_->ListInterfaces(rows)) return false;
  std::string built = InterfaceListText(rows);
  if (built.empty()) return false;
  text = std::move(built);
  return true;
}

}  // namespace velmora::net_interface
