#pragma once
// SNMP object identifiers in numeric form.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::snmp {

using Oid = std::vector<uint32_t>;

// The most sub-identifiers an OID may have.
inline constexpr size_t kMaxOidLength = 128;

// Reads a numeric OID such as ".1.3.6.1.2.1.4.20.1.1" (the leading "." may be left out). False
// for an empty text, a part that is not a decimal number below 2^32, an empty part, or more
// than kMaxOidLength parts. Names are not understood: no MIB is loaded.
bool ParseOid(std::string_view text, Oid& out);

// ".1.3.6.1..."
std::string OidText(const Oid& oid);

// Whether `oid` lies inside the subtree `base` (equal to it or below it).
bool InSubtree(const Oid& base, const Oid& oid);

}  // namespace velmora::snmp
