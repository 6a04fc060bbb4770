/*
 * Builds the console's interface list text row by row, taking the prefix from InterfaceTypePrefix
 * and the address from PhysicalAddressOf and MacText.
 */
#include "plugins/common/net_interface/interface_list_text.h"

#include "plugins/common/net_interface/physical_address.h"

namespace velmora::net_interface {

const char* InterfaceTypePrefix(uint32_t type) {
  switch (type) {
    case netif::iftype::kEthernet:
      return "[ETHERNET] ";
    case netif::iftype::kTokenRing:
      return "[TOKENRING] ";
    case netif::iftype::kFddi:
      return "[FDDI] ";
    case netif::iftype::kPpp:
      return "[PPP] ";
    case netif::iftype::kLoopback:
      return "[LOOPBACK] ";
    case netif::iftype::kSlip:
      return "[SLIP] ";
    case netif::iftype::kOther:
      return "[OTHER] ";
    default:
      return "";
  }
}

std::string InterfaceListText(const std::vector<netif::Interface>& rows) {
  std::string text;
  for (size_t i = 0; i < rows.size(); ++i) {
    const netif::Interface& row = rows[i];
    if (i > 0) text += '\n';
    text += InterfaceTypePrefix(row.type);
    // A description without a NUL is kept whole, since find gives npos and substr then stops at
    // the end.
    text += row.description.substr(0, row.description.find('\0'));
    text += '\t';
    const auto address = PhysicalAddressOf(row);
    // An empty physical address leaves nothing after the TAB, except on a loopback interface. That
    // row gets "00", the MAC text that names an interface without an address.
    if (address.empty()) {
      if (row.type == netif::iftype::kLoopback) text += "00";
    } else {
      text += MacText(address);
    }
  }
  return text;
}

}  // namespace velmora::net_interface
