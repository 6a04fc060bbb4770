/*
 * Implements the SNMPv1 client on top of the net-snmp function table. An Agent parses its address
 * once; each Get or GetNext goes through Request. Request checks its input, takes the library
 * lock, opens a one-off UDP session and sends NULL bindings. It then converts the reply and checks
 * it against what was asked. The conversion helpers turn library OIDs and variables into Oid and
 * Value, refusing parts that do not fit. Walk repeats GetNext, feeding each answered row back in
 * as the next request, until a limit, a stop, a bad answer or the step function ends it.
 */
#include "platform/snmp/snmp_client.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/snmp/snmp_library.h"
#include "platform/stop/stop_signal.h"

namespace velmora::snmp {

namespace {

// The library keeps global state (set-up, request ids, statistics) without locks.
std::mutex& LibraryMutex() {
  // A function-local static, created on first use and shared by every Agent in the process.
  static std::mutex mutex;
  return mutex;
}

// ':' and '/' are not included, so neither a transport prefix nor a second port can reach the peer
// name built in Request.
bool IsHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_';
}

// Library sub-identifiers are compared against 0xFFFFFFFF. A larger one fails the whole conversion
// instead of being truncated.
bool ConvertOid(const ::oid* parts, size_t count, Oid& out) {
  out.clear();
  for (size_t i = 0; i < count; ++i) {
    if (parts[i] > 0xFFFFFFFFu) return false;
    out.push_back(static_cast<uint32_t>(parts[i]));
  }
  return true;
}

// The wire type is recorded even for kinds without a value. The result is false only when a value
// pointer is null where the type or length needs one.
bool ConvertValue(const netsnmp_variable_list& variable, Value& out) {
  out = Value{};
  out.type = variable.type;
  switch (variable.type) {
    case ASN_INTEGER:
    case ASN_COUNTER:
    case ASN_GAUGE:
    case ASN_TIMETICKS:
      if (variable.val.integer == nullptr) return false;
      out.integer = *variable.val.integer;
      return true;
    case ASN_COUNTER64:
      if (variable.val.counter64 == nullptr) return false;
      // Joins the two 32-bit halves: high 1 and low 2 give 4294967298. Values with the top bit set
      // come out negative in the signed field.
      out.integer = static_cast<int64_t>((static_cast<uint64_t>(variable.val.counter64->high) << 32) |
                                         (variable.val.counter64->low & 0xFFFFFFFFu));
      return true;
    case ASN_OCTET_STR:
    case ASN_IPADDRESS:
    case ASN_OPAQUE:
      // A zero length with a null pointer is allowed and gives empty bytes.
      if (variable.val_len > 0 && variable.val.string == nullptr) return false;
      out.bytes.assign(variable.val.string, variable.val.string + variable.val_len);
      return true;
    case ASN_OBJECT_ID:
      if (variable.val_len > 0 && variable.val.objid == nullptr) return false;
      // val_len counts bytes, so it is divided by sizeof(::oid) to get the number of
      // sub-identifiers.
      return ConvertOid(variable.val.objid, variable.val_len / sizeof(::oid), out.oid);
    default:
      return true;  // NULL and the exceptions carry no value
  }
}

// Frees a PDU the library handed over, on every path.
struct PduDeleter {
  // A PDU can only exist once the table has loaded, and LoadNetSnmp gives the same answer on every
  // later call.
  void operator()(netsnmp_pdu* pdu) const {
    if (pdu != nullptr) LoadNetSnmp()->snmp_free_pdu(pdu);
  }
};
using PduPtr = std::unique_ptr<netsnmp_pdu, PduDeleter>;

struct SessionCloser {
  void operator()(void* session) const {
    if (session != nullptr) LoadNetSnmp()->snmp_sess_close(session);
  }
};
using SessionPtr = std::unique_ptr<void, SessionCloser>;

}  // namespace

// The four bytes are copied unchanged, so they stay in network order in memory. On a little-endian
// host the first byte ends up in the low bits.
bool Value::AsIpv4(uint32_t& address) const {
  if (type != asn::kIpAddress || bytes.size() != 4) return false;
  std::memcpy(&address, bytes.data(), 4);
  return true;
}

// Only the first colon splits, so "a:b:c" fails on the non-digit port. At most five port digits
// keeps portValue from overflowing, and 0 or 65536 fails the range check.
bool ParseAgentAddress(std::string_view text, std::string& host, uint16_t& port) {
  std::string_view hostPart = text;
  uint32_t portValue = 161;
  const size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    hostPart = text.substr(0, colon);
    const std::string_view portPart = text.substr(colon + 1);
    if (portPart.empty() || portPart.size() > 5) return false;
    portValue = 0;
    for (const char c : portPart) {
      if (c < '0' || c > '9') return false;
      portValue = portValue * 10 + static_cast<uint32_t>(c - '0');
    }
    if (portValue == 0 || portValue > 65535) return false;
  }
  if (hostPart.empty() || hostPart.size() > 253 || !std::all_of(hostPart.begin(), hostPart.end(), IsHostCharacter))
    return false;
  host.assign(hostPart);
  port = static_cast<uint16_t>(portValue);
  return true;
}

Agent::Agent(std::string address, std::string community, AgentOptions options)
    : community_(std::move(community)), options_(options) {
  // With an unparsable address valid_ stays false, and every request returns LocalError before
  // touching the library.
  valid_ = ParseAgentAddress(address, host_, port_);
}

Status Agent::Get(const std::vector<Oid>& objects, Response& out) const {
  return Request(SNMP_MSG_GET, objects, out);
}

Status Agent::GetNext(const std::vector<Oid>& objects, Response& out) const {
  return Request(SNMP_MSG_GETNEXT, objects, out);
}

Status Agent::Request(int pduType, const std::vector<Oid>& objects, Response& out) const {
  // Reset first, so no earlier result survives an early return.
  out = Response{};
  if (!valid_ || objects.empty()) return Status::LocalError;
  for (const auto& object : objects)
    if (object.empty() || object.size() > kMaxOidLength) return Status::LocalError;

  const NetSnmp* netSnmp = LoadNetSnmp();
  if (!netSnmp) return Status::LocalError;
  // Held from session open to close, so library calls from different threads never overlap.
  std::lock_guard lock(LibraryMutex());

  netsnmp_session settings;
  netSnmp->snmp_sess_init(&settings);
  settings.version = SNMP_VERSION_1;
  // Always UDP: the transport is never taken from the address text.
  std::string peer = "udp:" + host_ + ":" + std::to_string(port_);
  // peer and the community copy below are locals that outlive the open call. A mutable copy of the
  // community is needed because the library field is a non-const pointer.
  settings.peername = peer.data();
  std::string community = community_;
  settings.community = reinterpret_cast<u_char*>(community.data());
  settings.community_len = community.size();
  // The library counts in microseconds, so 1000 ms becomes 1000000. Negative retry counts are
  // clamped to zero on the next line.
  settings.timeout = static_cast<long>(options_.timeout.count()) * 1000;
  settings.retries = std::max(options_.retries, 0);
  SessionPtr session(netSnmp->snmp_sess_open(&settings));  // copies what it keeps
  if (!session) return Status::LocalError;

  netsnmp_pdu* request = netSnmp->snmp_pdu_create(pduType);
  if (request == nullptr) return Status::LocalError;
  for (const auto& object : objects) {
    // Widens each 32-bit sub-identifier to the library's ::oid type, which an Oid's storage cannot
    // be passed as.
    std::vector<::oid> parts(object.begin(), object.end());
    netSnmp->snmp_add_null_var(request, parts.data(), parts.size());
  }
  netsnmp_pdu* rawResponse = nullptr;
  const int result = netSnmp->snmp_sess_synch_response(session.get(), request, &rawResponse);  // frees request
  // Owned from here, so every return below frees the reply.
  PduPtr response(rawResponse);
  // Silence and exhausted retries end here. In the tests, so do replies the library discards, such
  // as malformed datagrams or another request's id.
  if (result != STAT_SUCCESS || !response) return Status::NoAnswer;

  // The error fields are copied before any check, so callers can read them on AgentError.
  out.errorStatus = response->errstat;
  out.errorIndex = response->errindex;
  for (const netsnmp_variable_list* v = response->variables; v != nullptr; v = v->next_variable) {
    if (out.bindings.size() == objects.size()) return Status::BadAnswer;  // more than asked for
    VarBind binding;
    if (!ConvertOid(v->name, v->name_length, binding.oid) || !ConvertValue(*v, binding.value))
      return Status::BadAnswer;
    out.bindings.push_back(std::move(binding));
  }
  // Checked after conversion but before the count and order checks. A reply with an error status
  // returns AgentError even when its bindings would not pass those checks.
  if (out.errorStatus != 0) return Status::AgentError;
  if (out.bindings.size() != objects.size()) return Status::BadAnswer;
  for (size_t i = 0; i < objects.size(); ++i) {
    const Oid& asked = objects[i];
    // Works position by position. For a GETNEXT of {1,3}, an answer of {1,3,1} or {1,4} passes,
    // while {1,3} or {1,2,9} is refused.
    const Oid& given = out.bindings[i].oid;
    // A GET answers for the very objects asked for; a GETNEXT for objects strictly after them,
    // or a walk over a faulty agent would never end.
    if (pduType == SNMP_MSG_GET ? given != asked : !(asked < given)) return Status::BadAnswer;
  }
  return Status::Ok;
}

// columns is taken by value because it is overwritten with each answered row, which becomes the
// next request.
WalkEnd Walk(const Agent& agent, std::vector<Oid> columns, const WalkStep& step, WalkLimits limits) {
  if (!agent.valid() || columns.empty()) return WalkEnd::LocalError;
  const auto deadline = std::chrono::steady_clock::now() + limits.deadline;
  // request counts from 1 and includes failed requests. With maxRequests 25, requests 1 to 25 are
  // made and the next pass returns RequestLimit.
  for (size_t request = 1;; ++request) {
    if (request > limits.maxRequests) return WalkEnd::RequestLimit;
    // A stop of the process ends the walk as its deadline would.
    if (std::chrono::steady_clock::now() >= deadline || stop::StopRaised()) return WalkEnd::Deadline;
    Response response;
    const Status status = agent.GetNext(columns, response);
    // Only BadAnswer and LocalError end the walk. NoAnswer and AgentError go to step with a null
    // row, and the same columns are asked again.
    if (status == Status::BadAnswer) return WalkEnd::BadAnswer;
    if (status == Status::LocalError) return WalkEnd::LocalError;
    if (status != Status::Ok) {
      if (!step(request, nullptr)) return WalkEnd::Stopped;
      continue;
    }
    // Ok guarantees one binding per column, each strictly after its column, so this moves the walk
    // forward.
    for (size_t i = 0; i < columns.size(); ++i) columns[i] = response.bindings[i].oid;
    if (!step(request, &response.bindings)) return WalkEnd::Stopped;
  }
}

}  // namespace velmora::snmp
