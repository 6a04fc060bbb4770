#include "testsupport/named/named_server.h"

#include <arpa/inet.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>

#include "platform/dns/dns_message.h"
#include "platform/persist/atomic_file.h"
#include "testsupport/free_port.h"
#include "testsupport/netns/network_namespace.h"
#include "testsupport/temp_root.h"

namespace velmora::testing {

namespace {

using namespace std::chrono_literals;

std::string ZoneFile(const NamedZone& zone) {
  std::string text = "$TTL 300\n@ IN SOA ns." + zone.name + ". hostmaster." + zone.name +
                     ". 1 3600 600 86400 300\n@ IN NS ns." + zone.name + ".\nns IN A 127.0.0.1\n";
  for (const std::string& line : zone.records) text += line + "\n";
  return text;
}

std::string Config(const std::string& folder, uint16_t port, const std::vector<NamedZone>& zones,
                   const std::optional<dns::TsigKey>& key) {
  std::string text = "options {\n  directory \"" + folder + "\";\n  pid-file \"" + folder +
                     "/named.pid\";\n  session-keyfile \"" + folder + "/session.key\";\n  managed-keys-directory \"" +
                     folder + "\";\n  listen-on port " + std::to_string(port) +
                     " { 127.0.0.1; };\n  listen-on-v6 { none; };\n  recursion no;\n  dnssec-validation no;\n"
                     "  notify no;\n  allow-query { any; };\n};\ncontrols { };\n";
  std::string keyName;
  if (key) {
    keyName = key->name;
    // A key with no algorithm is declared as hmac-sha256.
    const std::string algorithm = key->algorithm.empty() ? "hmac-sha256" : key->algorithm;
    text += "key \"" + keyName + "\" { algorithm " + algorithm + "; secret \"" + key->secret + "\"; };\n";
  }
  for (const NamedZone& zone : zones) {
    // Signed-only zones allow updates under the key declared above; the others take updates from
    // any client at 127.0.0.1. The relative zone file name resolves against the directory option,
    // which is the test's folder.
    const std::string allowed = zone.signedUpdatesOnly ? "key \"" + keyName + "\";" : "127.0.0.1;";
    text += "zone \"" + zone.name + "\" { type primary; file \"" + zone.name + ".zone\"; allow-update { " + allowed +
            " }; };\n";
  }
  return text;
}

// The stream's state after writing is false both when the file could not be opened and when the
// write failed.
bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

// Looks for named only in the two usual sbin folders.
std::string NamedProgram() { return FindProgram({"/usr/sbin/named", "/sbin/named"}); }

NamedServer::~NamedServer() { Stop(); }

bool NamedServer::Start(const std::vector<NamedZone>& zones, const std::optional<dns::TsigKey>& key,
                        NetworkNamespace* ns) {
  // ns_ is set before any check, because StartOnce's port and argv and every later QueryA depend
  // on it.
  ns_ = ns;
  if (NamedProgram().empty()) {
    error_ = "named is not installed";
    return false;
  }
  if (zones.empty()) {
    error_ = "no zone to serve";
    return false;
  }
  return StartChoosingPortAgain([&] { return StartOnce(zones, key); }, [&] { Stop(); });
}

bool NamedServer::StartOnce(const std::vector<NamedZone>& zones, const std::optional<dns::TsigKey>& key) {
  folder_ = MakeTempFolder("/tmp/velmora-named-XXXXXX");
  if (folder_.empty()) {
    error_ = "cannot make a temporary folder";
    return false;
  }
  // Inside a namespace nothing else holds port 53, and workers there reach the server as an
  // ordinary DNS server. On this machine's loopback it takes a port that is free for both UDP and
  // TCP.
  port_ = ns_ != nullptr ? dns::kDnsPort : FreeUdpAndTcpPort();
  if (port_ == 0) {
    error_ = "no free port";
    return false;
  }
  const std::string config = folder_ + "/named.conf";
  // named.conf is written first, then one file per zone. The && skips the remaining writes after
  // the first failure.
  bool written = WriteText(config, Config(folder_, port_, zones, key));
  for (const NamedZone& zone : zones)
    written = written && WriteText(folder_ + "/" + zone.name + ".zone", ZoneFile(zone));
  if (!written) {
    error_ = "cannot write named's files";
    return false;
  }
  std::vector<std::string> argv = ns_ != nullptr ? ns_->ExecPrefix() : std::vector<std::string>{};
  // -g: foreground, log to stderr; -4: IPv4 only; -n 1: one worker thread is plenty.
  for (const std::string& arg : {NamedProgram(), std::string("-g"), std::string("-4"), std::string("-n"),
                                 std::string("1"), std::string("-c"), config})
    argv.push_back(arg);
  // This log is read back into error_ when start-up fails.
  const std::string log = folder_ + "/named.log";
  if (!process_.Start(argv, {}, log)) {
    error_ = "cannot start named";
    return false;
  }
  // Answering the first zone's SOA means the zones are loaded.
  const auto startUp = process_.WaitUntilReady([&] { return QueryA("ns." + zones.front().name).has_value(); }, 15s);
  // kEnded means named exited during start-up. Any other result that is not kReady is reported as
  // a timeout. Either way the error carries the whole log.
  if (startUp == BackgroundProcess::StartUp::kReady) return true;
  error_ = std::string(startUp == BackgroundProcess::StartUp::kEnded ? "named stopped at start-up"
                                                                      : "named did not answer in time") +
           "; its log:\n" + persist::ReadTextFile(log).value_or("");
  return false;
}

// Also runs from the destructor. Clearing folder_ makes a repeated call skip the removal.
void NamedServer::Stop() {
  process_.Terminate();
  if (!folder_.empty()) RemoveTree(folder_);
  folder_.clear();
}

dns::Server NamedServer::server() const { return {htonl(INADDR_LOOPBACK), port_}; }

// Sends one A query with a one-second deadline and no key. A NOERROR or NXDOMAIN reply counts as
// an answer, so a name that does not exist gives an empty list rather than nothing. Transport
// failures and other rcodes leave the optional empty.
std::optional<std::vector<NamedServer::ARecord>> NamedServer::QueryA(const std::string& name) {
  std::optional<std::vector<ARecord>> addresses;
  const auto query = [&] {
    dns::Packet question = dns::MakeQuery(name, LDNS_RR_TYPE_A);
    dns::Packet reply;
    if (!question || !dns::Exchange(server(), *question, nullptr, std::chrono::steady_clock::now() + 1s, reply).ok())
      return;
    const int rcode = ldns_pkt_get_rcode(reply.get());
    if (rcode != LDNS_RCODE_NOERROR && rcode != LDNS_RCODE_NXDOMAIN) return;
    std::vector<ARecord> found;
    const ldns_rr_list* answer = ldns_pkt_answer(reply.get());
    for (size_t i = 0; i < ldns_rr_list_rr_count(answer); ++i) {
      const ldns_rr* rr = ldns_rr_list_rr(answer, i);
      // Only A records with exactly one data field are read; inet_ntop turns their 4-byte data
      // into dotted text.
      if (ldns_rr_get_type(rr) != LDNS_RR_TYPE_A || ldns_rr_rd_count(rr) != 1) continue;
      const ldns_rdf* data = ldns_rr_rdf(rr, 0);
      char text[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, ldns_rdf_data(data), text, sizeof text);
      found.push_back({text, ldns_rr_ttl(rr)});
    }
    std::sort(found.begin(), found.end(), [](const ARecord& a, const ARecord& b) { return a.address < b.address; });
    addresses = std::move(found);
  };
  if (ns_ != nullptr) {
    ns_->Run(query);
  } else {
    query();
  }
  return addresses;
}

}  // namespace velmora::testing
