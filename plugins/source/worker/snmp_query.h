#pragma once
// The question the SNMP address source puts to an agent: the value of one object named by its
// OID, or the address of a router interface found through the MIB-II interface and address
// tables by the interface's position, physical address or description.

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/snmp/snmp_client.h"
#include "plugins/source/settings/snmp_settings.h"

namespace velmora::source {

struct QueryLimits {
  size_t maxRows = 1024;                      // rows read from either table at most
  std::chrono::milliseconds deadline{30000};  // for the whole query, checked before each request
};

// Whether the settings name an interface at all: a known selector with an entry number from 1, a
// MAC text or a description that is not empty.
bool NamesAnInterface(const SnmpSettings& settings);

// Whether the row that the `attempt`-th request of the interface-table walk (counted from 1)
// brought is the one the settings choose, given the row's description and physical address.
bool InterfaceRowMatches(const SnmpSettings& settings, size_t attempt, const snmp::Value& description,
                         const snmp::Value& physicalAddress);

// The address (network byte order) that the settings' mode finds at the agent; false when it
// finds none: a failed or refused request, a value of another type, no matching interface, no
// address row for it, an unknown mode, request or selector.
bool QueryAddress(const snmp::Agent& agent, const SnmpSettings& settings, const QueryLimits& limits,
                  uint32_t& address);

}  // namespace velmora::source
