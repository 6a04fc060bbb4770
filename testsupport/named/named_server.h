#pragma once
// Debian's named, started for one test as the primary server of a few zones that accept
// dynamic updates: either from anyone on the loopback interface, or only when signed with the
// test's TSIG key. It listens on a free port of 127.0.0.1 on this machine's loopback, or on the
// DNS port 53 of 127.0.0.1 inside a network namespace of the test (where workers reach it as any
// DNS server). Its files live in a temporary folder; it is stopped when the object goes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dns/dns_transport.h"
#include "platform/dns/tsig_key.h"
#include "testsupport/child_process.h"

namespace velmora::testing {

class NetworkNamespace;

struct NamedZone {
  std::string name;                  // "open.test"
  bool signedUpdatesOnly = false;    // updates need the server's key; otherwise any loopback client
  std::vector<std::string> records;  // zone-file lines beyond SOA and NS ("www 300 IN A 192.0.2.1")
};

class NamedServer {
 public:
  NamedServer() = default;
  ~NamedServer();
  NamedServer(const NamedServer&) = delete;
  NamedServer& operator=(const NamedServer&) = delete;

  // Starts named with the zones and (for zones with signed updates only) the key, and waits until
  // it answers. `ns` may be null (this machine's loopback, a free port).
  bool Start(const std::vector<NamedZone>& zones, const std::optional<dns::TsigKey>& key = std::nullopt,
             NetworkNamespace* ns = nullptr);
  void Stop();

  dns::Server server() const;
  // Why Start failed, with the end of named's log.
  const std::string& error() const { return error_; }

  // `name`'s A records as the server answers them now, sorted by address; nothing when the
  // query failed. Asked from inside the namespace when there is one.
  struct ARecord {
    std::string address;  // dotted
    uint32_t ttl = 0;
    bool operator==(const ARecord&) const = default;
  };
  std::optional<std::vector<ARecord>> QueryA(const std::string& name);

 private:
  bool StartOnce(const std::vector<NamedZone>& zones, const std::optional<dns::TsigKey>& key);

  BackgroundProcess process_;
  NetworkNamespace* ns_ = nullptr;
  std::string folder_;
  std::string error_;
  uint16_t port_ = 0;
};

// The path of Debian's named; empty when it is not installed.
std::string NamedProgram();

}  // namespace velmora::testing
