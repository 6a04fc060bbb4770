#pragma once
// An SNMPv1 manager: GET and GETNEXT requests to one agent over UDP, with a time-out per try and a
// number of retries, and a walk over tables that ends however the agent behaves.
//
// Each request opens a session of its own (so it works in the calling thread's network
// namespace) and closes it before returning. The library underneath is not thread-safe; its
// set-up runs once and requests from several threads take turns. Nothing here throws.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/snmp/oid.h"

namespace velmora::snmp {

// ASN.1 and SNMP value types as they appear on the wire.
namespace asn {
inline constexpr uint8_t kInteger = 0x02;
inline constexpr uint8_t kOctetString = 0x04;
inline constexpr uint8_t kNull = 0x05;
inline constexpr uint8_t kObjectId = 0x06;
inline constexpr uint8_t kIpAddress = 0x40;
inline constexpr uint8_t kCounter32 = 0x41;
inline constexpr uint8_t kGauge32 = 0x42;
inline constexpr uint8_t kTimeTicks = 0x43;
inline constexpr uint8_t kOpaque = 0x44;
inline constexpr uint8_t kCounter64 = 0x46;
}  // namespace asn

struct Value {
  uint8_t type = asn::kNull;
  int64_t integer = 0;         // INTEGER, Counter32, Gauge32, TimeTicks, Counter64
  std::vector<uint8_t> bytes;  // OCTET STRING, IpAddress, Opaque
  Oid oid;                     // OBJECT IDENTIFIER

  // An IpAddress of exactly four bytes, in network byte order.
  bool AsIpv4(uint32_t& address) const;
};

struct VarBind {
  Oid oid;
  Value value;
};

enum class Status {
  Ok,           // answered with error status 0 and one binding per object asked for
  NoAnswer,     // no valid answer within the time-out and retries
  AgentError,   // the agent answered with a non-zero error status (see Response)
  BadAnswer,    // an answer that does not fit the request: other objects, a missing binding,
                // or (GETNEXT) an object that does not come after the one asked for
  LocalError,   // nothing was sent: a bad agent address, an empty request
};

struct Response {
  long errorStatus = 0;
  long errorIndex = 0;
  std::vector<VarBind> bindings;
};

struct AgentOptions {
  std::chrono::milliseconds timeout{1000};  // per try
  int retries = 3;                          // tries after the first
};

// Splits an agent address: a host name or dotted IPv4 address, optionally followed by ":" and a
// port (default 161). False for an empty host, characters that no host name has, or a bad port.
bool ParseAgentAddress(std::string_view text, std::string& host, uint16_t& port);

class Agent {
 public:
  Agent(std::string address, std::string community, AgentOptions options = {});

  // Whether the address parses (ParseAgentAddress); requests to an invalid agent fail with
  // LocalError.
  bool valid() const { return valid_; }

  // One request for the objects (values sent are NULL). Every try waits up to the time-out.
  Status Get(const std::vector<Oid>& objects, Response& out) const;
  Status GetNext(const std::vector<Oid>& objects, Response& out) const;

 private:
  Status Request(int pduType, const std::vector<Oid>& objects, Response& out) const;

  std::string host_;
  uint16_t port_ = 161;
  std::string community_;
  AgentOptions options_;
  bool valid_ = false;
};

// A walk: GETNEXT requests for a list of columns, each answer moving the list one row on.
struct WalkLimits {
  size_t maxRequests = 1024;
  std::chrono::milliseconds deadline{30000};  // checked before each request, with the stop signal
};

enum class WalkEnd {
  Stopped,       // the step function asked to stop
  BadAnswer,     // the agent answered with objects that do not advance (or do not fit)
  RequestLimit,  // maxRequests requests were made
  Deadline,      // the deadline passed, or the process is stopping
  LocalError,
};

// One step of a walk: the request's number (from 1) and, when the request succeeded, the
// answer's bindings (the list has moved on to them); nullptr when it failed (the list stays).
// Returns whether to go on.
using WalkStep = std::function<bool(size_t request, const std::vector<VarBind>* row)>;

WalkEnd Walk(const Agent& agent, std::vector<Oid> columns, const WalkStep& step, WalkLimits limits = {});

}  // namespace velmora::snmp
