#pragma once
// A scripted SNMPv1 agent on a loopback UDP port, for the replies a real agent never gives:
// objects that do not advance, values of the wrong type, garbage, answers for another request,
// or silence. Each request is decoded and handed to the test's handler, whose Reply is sent.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velmora::testing {

using SnmpOid = std::vector<uint32_t>;

struct SnmpRequest {
  int64_t version = -1;
  std::string community;
  uint8_t pduType = 0;  // 0xA0 GET, 0xA1 GETNEXT
  int64_t requestId = 0;
  std::vector<SnmpOid> objects;
};

struct SnmpBinding {
  SnmpOid oid;
  uint8_t type = 0x05;
  std::vector<uint8_t> content;  // the value's encoded content, sent as it stands

  static SnmpBinding Integer(SnmpOid oid, int64_t value);
  static SnmpBinding OctetString(SnmpOid oid, const std::string& text);
  static SnmpBinding IpAddress(SnmpOid oid, uint8_t a, uint8_t b, uint8_t c, uint8_t d);
  static SnmpBinding Null(SnmpOid oid);
};

struct SnmpReply {
  enum class Kind { Response, Silence, Raw };
  Kind kind = Kind::Response;
  int64_t errorStatus = 0;
  int64_t errorIndex = 0;
  std::vector<SnmpBinding> bindings;
  std::optional<int64_t> requestId;  // another id than the request's
  std::vector<uint8_t> raw;          // Kind::Raw: these bytes are sent instead

  static SnmpReply Silence() { return SnmpReply{Kind::Silence}; }
  static SnmpReply Raw(std::vector<uint8_t> bytes);
  static SnmpReply With(std::vector<SnmpBinding> bindings);
};

class FakeSnmpAgent {
 public:
  using Handler = std::function<SnmpReply(const SnmpRequest&)>;

  FakeSnmpAgent() = default;
  ~FakeSnmpAgent();
  FakeSnmpAgent(const FakeSnmpAgent&) = delete;
  FakeSnmpAgent& operator=(const FakeSnmpAgent&) = delete;

  // Binds 127.0.0.1 on an ephemeral port and serves until destroyed. Datagrams that do not
  // decode as a request are counted and get no answer.
  bool Start(Handler handler);
  uint16_t port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

  std::vector<SnmpRequest> Requests() const;  // every request decoded, in order
  size_t DatagramCount() const { return datagrams_; }

 private:
  void Serve();

  Handler handler_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> datagrams_{0};
  mutable std::mutex mutex_;
  std::vector<SnmpRequest> requests_;
  std::thread thread_;
};

}  // namespace velmora::testing
