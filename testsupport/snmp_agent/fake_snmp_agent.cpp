/*
 * Runs a UDP SNMP responder on loopback for tests. Start binds a port and starts Serve on a
 * thread. Serve decodes each datagram into an SnmpRequest with the BER readers, records it under
 * the mutex and asks the handler for an SnmpReply. That reply is dropped (Silence), sent as its
 * raw bytes, or built by EncodeResponse, which nests bindings, PDU fields and the message header
 * as BER TLVs from the inside out. The destructor sets stop_, which Serve notices within one 20 ms
 * poll, joins the thread and only then closes the socket.
 */
#include "testsupport/snmp_agent/fake_snmp_agent.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <span>

namespace velmora::testing {

namespace {

// --- BER decoding, bounded by the bytes that are there ---

struct Tlv {
  uint8_t tag = 0;
  std::span<const uint8_t> content;
};

// Reads one tag-length-value from the front of `in` and moves `in` past it; on failure `in` keeps
// its value. A length is short form (one byte below 0x80) or long form: 0x80 plus a count of 1 to
// 4 big-endian length bytes. For example, 82 01 2C means 300 content bytes after a 4-byte header.
// Indefinite length (count 0) is refused.
bool ReadTlv(std::span<const uint8_t>& in, Tlv& out) {
  if (in.size() < 2) return false;
  out.tag = in[0];
  size_t length = in[1];
  size_t header = 2;
  if (length & 0x80) {
    const size_t count = length & 0x7F;
    if (count == 0 || count > 4 || in.size() < 2 + count) return false;
    length = 0;
    for (size_t i = 0; i < count; ++i) length = (length << 8) | in[2 + i];
    header += count;
  }
  // Written as a subtraction so that a huge decoded length cannot wrap around when added to the
  // header size.
  if (length > in.size() - header) return false;
  out.content = in.subspan(header, length);
  in = in.subspan(header + length);
  return true;
}

bool ReadInteger(std::span<const uint8_t>& in, int64_t& out) {
  Tlv tlv;
  if (!ReadTlv(in, tlv) || tlv.tag != 0x02 || tlv.content.empty() || tlv.content.size() > 8) return false;
  // Sign extension: a first byte with its top bit set starts from all ones, so FF decodes as -1
  // while 00 FF decodes as 255.
  uint64_t value = (tlv.content[0] & 0x80) ? ~uint64_t{0} : 0;
  for (const uint8_t byte : tlv.content) value = (value << 8) | byte;
  out = static_cast<int64_t>(value);
  return true;
}

bool ReadOid(std::span<const uint8_t> content, SnmpOid& out) {
  out.clear();
  if (content.empty()) return false;
  // The first byte packs the first two arcs as 40*X+Y, so 0x2B gives 1.3. Later arcs are base-128
  // groups in which a set top bit means more bytes follow.
  out.push_back(content[0] / 40u);
  out.push_back(content[0] % 40u);
  uint64_t part = 0;
  for (size_t i = 1; i < content.size(); ++i) {
    part = (part << 7) | (content[i] & 0x7Fu);
    // An arc over 32 bits is refused rather than truncated.
    if (part > 0xFFFFFFFFu) return false;
    if ((content[i] & 0x80) == 0) {
      out.push_back(static_cast<uint32_t>(part));
      part = 0;
    }
  }
  // A last byte that still carries the continuation bit leaves an arc unfinished.
  return (content.back() & 0x80) == 0;
}

// Accepts SEQUENCE { INTEGER version, OCTET STRING community, PDU of any tag { request id, error
// status, error index, SEQUENCE of bindings } }, where each binding is a SEQUENCE of an OID and
// any value. The PDU tag is stored as it stands, the error fields and values are skipped, only the
// OIDs are kept, and bytes left over at any level are ignored.
bool DecodeRequest(std::span<const uint8_t> in, SnmpRequest& out) {
  Tlv message;
  if (!ReadTlv(in, message) || message.tag != 0x30) return false;
  std::span<const uint8_t> body = message.content;
  Tlv community, pdu;
  if (!ReadInteger(body, out.version) || !ReadTlv(body, community) || community.tag != 0x04 || !ReadTlv(body, pdu))
    return false;
  out.community.assign(community.content.begin(), community.content.end());
  out.pduType = pdu.tag;
  std::span<const uint8_t> fields = pdu.content;
  int64_t errorStatus = 0, errorIndex = 0;
  Tlv list;
  if (!ReadInteger(fields, out.requestId) || !ReadInteger(fields, errorStatus) || !ReadInteger(fields, errorIndex) ||
      !ReadTlv(fields, list) || list.tag != 0x30)
    return false;
  std::span<const uint8_t> bindings = list.content;
  // out.objects grows as bindings decode, so a later failure can leave some OIDs in it; Serve then
  // drops the whole request.
  while (!bindings.empty()) {
    Tlv binding, name, value;
    if (!ReadTlv(bindings, binding) || binding.tag != 0x30) return false;
    std::span<const uint8_t> parts = binding.content;
    SnmpOid oid;
    if (!ReadTlv(parts, name) || name.tag != 0x06 || !ReadOid(name.content, oid) || !ReadTlv(parts, value))
      return false;
    out.objects.push_back(std::move(oid));
  }
  return true;
}

// --- BER encoding ---

void AppendLength(std::vector<uint8_t>& out, size_t length) {
  // Short form below 128. Otherwise the length goes out as big-endian bytes without leading zeros,
  // e.g. 300 gives 82 01 2C.
  if (length < 0x80) {
    out.push_back(static_cast<uint8_t>(length));
    return;
  }
  std::vector<uint8_t> bytes;
  for (size_t n = length; n != 0; n >>= 8) bytes.insert(bytes.begin(), static_cast<uint8_t>(n & 0xFF));
  out.push_back(static_cast<uint8_t>(0x80 | bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

std::vector<uint8_t> Encode(uint8_t tag, const std::vector<uint8_t>& content) {
  std::vector<uint8_t> out{tag};
  AppendLength(out, content.size());
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

// Writes all eight big-endian bytes, then trims. For example, 128 keeps 00 80 because 80 alone
// would read back as -128; -1 shrinks to a single FF, and 0 to a single 00.
std::vector<uint8_t> IntegerContent(int64_t value) {
  std::vector<uint8_t> bytes;
  for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>((static_cast<uint64_t>(value) >> shift) & 0xFF));
  // Minimal two's complement: drop leading bytes that only repeat the sign.
  size_t start = 0;
  while (start + 1 < bytes.size() && ((bytes[start] == 0x00 && (bytes[start + 1] & 0x80) == 0) ||
                                      (bytes[start] == 0xFF && (bytes[start + 1] & 0x80) != 0)))
    ++start;
  return std::vector<uint8_t>(bytes.begin() + static_cast<long>(start), bytes.end());
}

// The reverse of ReadOid: the first two arcs are packed into one byte, and each later arc becomes
// base-128 groups built from the low end with 0x80 on every group but the last, e.g. 300 gives 82
// 2C. Fewer than two arcs give empty content.
std::vector<uint8_t> OidContent(const SnmpOid& oid) {
  std::vector<uint8_t> out;
  if (oid.size() < 2) return out;
  out.push_back(static_cast<uint8_t>(oid[0] * 40 + oid[1]));
  for (size_t i = 2; i < oid.size(); ++i) {
    std::vector<uint8_t> part;
    uint32_t value = oid[i];
    part.push_back(static_cast<uint8_t>(value & 0x7F));
    while ((value >>= 7) != 0) part.insert(part.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) { out.insert(out.end(), more.begin(), more.end()); }

// Repeats the request's version and community. It takes the request's id unless the reply sets
// another one. The PDU is always tagged 0xA2 whatever the request's type, and each value goes out
// with the type and content the binding gives.
std::vector<uint8_t> EncodeResponse(const SnmpRequest& request, const SnmpReply& reply) {
  std::vector<uint8_t> list;
  for (const auto& binding : reply.bindings) {
    std::vector<uint8_t> pair = Encode(0x06, OidContent(binding.oid));
    Append(pair, Encode(binding.type, binding.content));
    Append(list, Encode(0x30, pair));
  }
  std::vector<uint8_t> pdu = Encode(0x02, IntegerContent(reply.requestId.value_or(request.requestId)));
  Append(pdu, Encode(0x02, IntegerContent(reply.errorStatus)));
  Append(pdu, Encode(0x02, IntegerContent(reply.errorIndex)));
  Append(pdu, Encode(0x30, list));
  std::vector<uint8_t> message = Encode(0x02, IntegerContent(request.version));
  Append(message, Encode(0x04, std::vector<uint8_t>(request.community.begin(), request.community.end())));
  Append(message, Encode(0xA2, pdu));
  return Encode(0x30, message);
}

}  // namespace

// Uses the same minimal two's-complement form as the integers in the reply's header.
SnmpBinding SnmpBinding::Integer(SnmpOid oid, int64_t value) { return {std::move(oid), 0x02, IntegerContent(value)}; }

SnmpBinding SnmpBinding::OctetString(SnmpOid oid, const std::string& text) {
  return {std::move(oid), 0x04, std::vector<uint8_t>(text.begin(), text.end())};
}

// Four content bytes in the order given, under tag 0x40.
SnmpBinding SnmpBinding::IpAddress(SnmpOid oid, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return {std::move(oid), 0x40, {a, b, c, d}};
}

SnmpBinding SnmpBinding::Null(SnmpOid oid) { return {std::move(oid), 0x05, {}}; }

SnmpReply SnmpReply::Raw(std::vector<uint8_t> bytes) {
  SnmpReply reply{Kind::Raw};
  reply.raw = std::move(bytes);
  return reply;
}

SnmpReply SnmpReply::With(std::vector<SnmpBinding> bindings) {
  SnmpReply reply;
  reply.bindings = std::move(bindings);
  return reply;
}

// stop_ is set before the join so that Serve leaves its loop at the next poll timeout. The
// descriptor is closed only once the thread has ended.
FakeSnmpAgent::~FakeSnmpAgent() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) ::close(fd_);
}

// Binding port 0 on loopback lets the kernel choose a port, and getsockname reads it back. The
// handler is stored before the thread starts because Serve calls it without a lock. If a step
// fails, no thread starts and the destructor closes any socket that was opened.
bool FakeSnmpAgent::Start(Handler handler) {
  handler_ = std::move(handler);
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof local;
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &size) != 0)
    return false;
  port_ = ntohs(local.sin_port);
  thread_ = std::thread([this] { Serve(); });
  return true;
}

std::vector<SnmpRequest> FakeSnmpAgent::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeSnmpAgent::Serve() {
  // 64 KiB holds any UDP datagram whole. The 20 ms poll timeout, rather than a blocking recvfrom,
  // lets the loop see stop_.
  std::vector<uint8_t> buffer(65536);
  while (!stop_) {
    pollfd wait{fd_, POLLIN, 0};
    if (::poll(&wait, 1, 20) <= 0) continue;
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (n <= 0) continue;
    // Counted before decoding, so DatagramCount includes datagrams that never became requests.
    ++datagrams_;
    SnmpRequest request;
    if (!DecodeRequest(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)), request)) continue;
    {
      std::lock_guard lock(mutex_);
      // Recorded before the handler runs, so a request shows in Requests even when its reply is
      // silence.
      requests_.push_back(request);
    }
    const SnmpReply reply = handler_(request);
    if (reply.kind == SnmpReply::Kind::Silence) continue;
    const std::vector<uint8_t> bytes = reply.kind == SnmpReply::Kind::Raw ? reply.raw : EncodeResponse(request, reply);
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), fromSize);
  }
}

}  // namespace velmora::testing
