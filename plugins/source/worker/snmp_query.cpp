/*
 * Answers QueryAddress in one of two modes. Object mode parses the settings' OID text, sends a
 * single Get or GetNext, and reads the first binding as an IPv4 value. MIB-II mode reads ifNumber,
 * then walks the ifIndex, ifDescr and ifPhysAddress columns until InterfaceRowMatches accepts a
 * row. It then walks the address table for the first row whose ifIndex equals that row's index.
 * Both walks share one deadline fixed when QueryAddress starts, and each walk gets whatever time
 * is left when it begins.
 */
#include "plugins/source/worker/snmp_query.h"

#include <algorithm>
#include <string>
#include <vector>

#include "plugins/common/net_interface/physical_address.h"

namespace velmora::source {

namespace {

using Clock = std::chrono::steady_clock;

// MIB-II objects.
const snmp::Oid kIfNumber{1, 3, 6, 1, 2, 1, 2, 1, 0};
const snmp::Oid kIfIndex{1, 3, 6, 1, 2, 1, 2, 2, 1, 1};
const snmp::Oid kIfDescr{1, 3, 6, 1, 2, 1, 2, 2, 1, 2};
const snmp::Oid kIfPhysAddress{1, 3, 6, 1, 2, 1, 2, 2, 1, 6};
const snmp::Oid kIpAdEntAddr{1, 3, 6, 1, 2, 1, 4, 20, 1, 1};
const snmp::Oid kIpAdEntIfIndex{1, 3, 6, 1, 2, 1, 4, 20, 1, 2};

// Physical addresses longer than this never match a MAC text.
constexpr size_t kMaxComparedPhysicalAddress = 49;

// Whether every binding of a walk's row still lies in the column it walks.
bool InColumns(const std::vector<snmp::Oid>& columns, const std::vector<snmp::VarBind>& row) {
  // The row is read by column position, so it must hold one binding for each walked column.
  for (size_t i = 0; i < columns.size(); ++i)
    if (!snmp::InSubtree(columns[i], row[i].oid)) return false;
  return true;
}

snmp::WalkLimits WalkLimitsUntil(size_t maxRequests, Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
  // A deadline already passed yields zero time rather than a negative duration.
  return snmp::WalkLimits{maxRequests, std::max(left, std::chrono::milliseconds(0))};
}

bool QueryObject(const snmp::Agent& agent, const SnmpSettings& settings, uint32_t& address) {
  snmp::Oid object;
  if (!snmp::ParseOid(settings.oid, object)) return false;
  snmp::Response response;
  snmp::Status status;
  switch (settings.request) {
    case kSnmpGet: status = agent.Get({object}, response); break;
    case kSnmpGetNext: status = agent.GetNext({object}, response); break;
    default: return false;
  }
  // Only the first binding is read; a value of another type makes AsIpv4 fail.
  return status == snmp::Status::Ok && response.bindings[0].value.AsIpv4(address);
}

// The ifIndex of the interface the settings choose.
bool FindInterface(const snmp::Agent& agent, const SnmpSettings& settings, size_t maxRows, Clock::time_point end,
                   int64_t& ifIndex) {
  snmp::Response response;
  // A nonzero errorIndex means the agent flagged a binding, so the count is not trusted.
  if (agent.Get({kIfNumber}, response) != snmp::Status::Ok || response.errorIndex != 0) return false;
  const snmp::Value& number = response.bindings[0].value;
  if (number.type != snmp::asn::kInteger || number.integer < 1) return false;
  // One request per interface that the agent says it has: a failed request still counts.
  const size_t requests =
      number.integer > static_cast<int64_t>(maxRows) ? maxRows : static_cast<size_t>(number.integer);
  const std::vector<snmp::Oid> columns{kIfIndex, kIfDescr, kIfPhysAddress};
  bool found = false;
  snmp::Walk(
      agent, columns,
      [&](size_t attempt, const std::vector<snmp::VarBind>* row) {
        // Returning true goes on walking, so a request that brought no row still uses up one
        // attempt and keeps entry numbers aligned with positions.
        if (row == nullptr) return true;
        if (!InColumns(columns, *row)) return false;  // past the end of the interface table
        // Columns 1 and 2 are ifDescr and ifPhysAddress, in the order of the columns vector.
        if (!InterfaceRowMatches(settings, attempt, (*row)[1].value, (*row)[2].value)) return true;
        const snmp::Value& index = (*row)[0].value;
        // A matched row whose index is not an integer ends the walk with found false.
        found = index.type == snmp::asn::kInteger;
        ifIndex = index.integer;
        return false;
      },
      WalkLimitsUntil(requests, end));
  return found;
}

// The first address of the address table that belongs to the interface.
bool AddressOfInterface(const snmp::Agent& agent, int64_t ifIndex, size_t maxRows, Clock::time_point end,
                        uint32_t& address) {
  const std::vector<snmp::Oid> columns{kIpAdEntAddr, kIpAdEntIfIndex};
  bool found = false;
  snmp::Walk(
      agent, columns,
      [&](size_t, const std::vector<snmp::VarBind>* row) {
        // Unlike the interface walk, a request with no row ends this one.
        if (row == nullptr || !InColumns(columns, *row)) return false;
        uint32_t rowAddress = 0;
        const snmp::Value& rowIndex = (*row)[1].value;
        // A malformed row stops the walk instead of being skipped.
        if (!(*row)[0].value.AsIpv4(rowAddress) || rowIndex.type != snmp::asn::kInteger) return false;
        // Rows of other interfaces are passed over; the first row of the wanted interface wins.
        if (rowIndex.integer != ifIndex) return true;
        address = rowAddress;
        found = true;
        return false;
      },
      WalkLimitsUntil(maxRows, end));
  return found;
}

}  // namespace

bool NamesAnInterface(const SnmpSettings& settings) {
  switch (settings.selector) {
    // The entry number is compared with the 1-based attempt count, so 0 or below can never match.
    case kSnmpByEntryNumber: return settings.entryNumber >= 1;
    case kSnmpByMac: return !settings.mac.empty();
    case kSnmpByDescription: return !settings.description.empty();
    default: return false;
  }
}

bool InterfaceRowMatches(const SnmpSettings& settings, size_t attempt, const snmp::Value& description,
                         const snmp::Value& physicalAddress) {
  // Repeats the check for callers that reach this function without QueryAddress's NamesAnInterface
  // guard.
  if (!NamesAnInterface(settings)) return false;
  switch (settings.selector) {
    case kSnmpByEntryNumber:
      return attempt == static_cast<size_t>(settings.entryNumber);
    case kSnmpByMac:
      // The length is bounded before the bytes are formatted as MAC text for the exact comparison.
      return physicalAddress.bytes.size() <= kMaxComparedPhysicalAddress &&
             net_interface::MacText(physicalAddress.bytes) == settings.mac;
    default:
      // Only kSnmpByDescription gets here, since NamesAnInterface refused unknown selectors. The
      // bytes must equal the text exactly, with no trimming or case folding.
      return std::string(description.bytes.begin(), description.bytes.end()) == settings.description;
  }
}

bool QueryAddress(const snmp::Agent& agent, const SnmpSettings& settings, const QueryLimits& limits,
                  uint32_t& address) {
  // Fixed once here, so both table walks draw on the same time budget.
  const Clock::time_point end = Clock::now() + limits.deadline;
  switch (settings.mode) {
    case kSnmpObjectByOid:
      return QueryObject(agent, settings, address);
    case kSnmpMib2Lookup: {
      int64_t ifIndex = 0;
      // The short-circuit order runs the address walk only after an interface was found.
      return NamesAnInterface(settings) && FindInterface(agent, settings, limits.maxRows, end, ifIndex) &&
             AddressOfInterface(agent, ifIndex, limits.maxRows, end, address);
    }
    default:
      return false;
  }
}

}  // namespace velmora::source
