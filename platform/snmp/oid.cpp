/*
 * Converts between dotted numeric OID text and vectors of 32-bit sub-identifiers, and tests
 * whether one OID lies in another's subtree. ParseOid builds into a local vector and assigns `out`
 * only on success, so `out` is untouched on every failure.
 */
#include "platform/snmp/oid.h"

#include <algorithm>

namespace velmora::snmp {

bool ParseOid(std::string_view text, Oid& out) {
  // ".1.3" and "1.3" parse alike. A lone "." becomes empty and is refused, and "1.3." leaves an
  // empty last part, which fails.
  if (!text.empty() && text.front() == '.') text.remove_prefix(1);
  if (text.empty()) return false;
  Oid result;
  while (true) {
    const size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    // Ten digits is the most a value below 2^32 can have. Capping the length first keeps the
    // uint64_t accumulator from overflowing: 9999999999 fits, but a twenty-digit part could wrap.
    if (part.empty() || part.size() > 10 || result.size() == kMaxOidLength) return false;
    uint64_t value = 0;
    for (const char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > 0xFFFFFFFFu) return false;
    result.push_back(static_cast<uint32_t>(value));
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  out = std::move(result);
  return true;
}

// Each part is preceded by a dot, so {1,3} gives ".1.3" and an empty Oid gives an empty string.
std::string OidText(const Oid& oid) {
  std::string text;
  for (const uint32_t part : oid) {
    text += '.';
    text += std::to_string(part);
  }
  return text;
}

bool InSubtree(const Oid& base, const Oid& oid) {
  // A prefix test: base {1,3} contains {1,3} and {1,3,6}, but not {1} or {1,4}.
  return oid.size() >= base.size() && std::equal(base.begin(), base.end(), oid.begin());
}

}  // namespace velmora::snmp
