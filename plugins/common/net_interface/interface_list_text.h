#pragma once
// InterfaceListText: this machine's network interfaces as one text for the console, which lets
// the administrator pick an interface by it. One line per interface, in table order, joined by
// "\n" (none after the last): a type prefix such as "[ETHERNET] " (or none), the description, a
// TAB, and the physical address as a MAC text ("00" for a loopback interface without one).

#include <string>
#include <vector>

#include "platform/netif/netif.h"

namespace velmora::net_interface {

std::string InterfaceListText(const std::vector<netif::Interface>& rows);

// The prefix for an interface type, such as "[ETHERNET] "; empty for a type without one.
const char* InterfaceTypePrefix(uint32_t type);

}  // namespace velmora::net_interface
